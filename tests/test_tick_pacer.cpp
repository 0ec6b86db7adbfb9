// The one pacing rule every driver shares: which ticks are due at a wake-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/tick_pacer.h"

namespace {

struct TWake {
  int64_t Now;
  int64_t Due;   // ticks the wake-up runs
  int64_t Next;  // when the next one is due afterwards
};

struct TPaceCase {
  const char *Name;
  int64_t Period, MostTicks, Start;
  std::vector<TWake> Wakes;
};

class Pacing : public ::testing::TestWithParam<TPaceCase> {};

TEST_P(Pacing, RunsTheTicksDueAndSkipsAheadAfterAStall) {
  const TPaceCase &C = GetParam();
  TTickPacer Pacer(C.Period, C.MostTicks);
  Pacer.Restart(C.Start);
  for (const TWake &W : C.Wakes) {
    SCOPED_TRACE(testing::Message() << "woken at " << W.Now);
    EXPECT_EQ(Pacer.TakeDue(W.Now), W.Due);
    EXPECT_EQ(Pacer.Next(), W.Next);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pacing,
    ::testing::Values(
        // 100 a second in nanoseconds: the first tick a period after the start, none early.
        TPaceCase{"OnTime", 10'000'000, 10, 5, {{10'000'004, 0, 10'000'005},
                                                 {10'000'005, 1, 20'000'005},
                                                 {20'000'005, 1, 30'000'005}}},
        // A late wake-up runs every tick it missed and keeps the pace.
        TPaceCase{"Late", 10, 10, 0, {{45, 4, 50}, {50, 1, 60}, {69, 1, 70}}},
        // After a stall longer than the share, the share runs and the rest is skipped: the
        // next tick is a period from the wake-up, not a burst.
        TPaceCase{"Stall", 10, 10, 0, {{1000, 10, 1010}, {1009, 0, 1010}, {1010, 1, 1020}}},
        // Exactly the share behind: none skipped.
        TPaceCase{"ShareBehind", 10, 3, 0, {{30, 3, 40}, {40, 1, 50}}},
        // One more than the share: skipped ahead.
        TPaceCase{"OneBeyondTheShare", 10, 3, 0, {{40, 3, 50}}},
        // A period or share below one counts as one.
        TPaceCase{"NothingBelowOne", 0, 0, 0, {{1, 1, 2}, {5, 1, 6}}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(Pacing, RestartMakesUpNothing) {
  TTickPacer Pacer(10, 10);
  Pacer.Restart(0);
  EXPECT_EQ(Pacer.TakeDue(20), 2);
  Pacer.Restart(500);  // woken from a rest
  EXPECT_EQ(Pacer.TakeDue(505), 0);
  EXPECT_EQ(Pacer.TakeDue(510), 1);
}

// A driver that must stop between ticks (a frame to show first) takes them one at a time;
// the share holds until the wake-up is settled.
TEST(Pacing, TicksTakenOneAtATimeKeepTheShare) {
  TTickPacer Pacer(10, 2);
  Pacer.Restart(0);
  EXPECT_TRUE(Pacer.TakeOne(100));
  EXPECT_TRUE(Pacer.TakeOne(100));
  EXPECT_FALSE(Pacer.TakeOne(100)) << "the share of one wake-up is spent";
  Pacer.Settle(100);
  EXPECT_EQ(Pacer.Next(), 110);
  EXPECT_FALSE(Pacer.TakeOne(109));
  EXPECT_TRUE(Pacer.TakeOne(110));
}

// A wake-up that stops between ticks skips none of those still due: the next has a whole
// share for them.
TEST(Pacing, ANewShareSkipsNothing) {
  TTickPacer Pacer(10, 2);
  Pacer.Restart(0);
  EXPECT_TRUE(Pacer.TakeOne(100));
  Pacer.NewShare();
  EXPECT_EQ(Pacer.Next(), 20);
  EXPECT_TRUE(Pacer.TakeOne(100));
  EXPECT_TRUE(Pacer.TakeOne(100));
  EXPECT_FALSE(Pacer.TakeOne(100));
  EXPECT_EQ(Pacer.Next(), 40);
}

// A new share keeps the ticks' clock: the tick that was due stays due.
TEST(Pacing, ANewShareKeepsTheClock) {
  TTickPacer Pacer(10, 2);
  Pacer.Restart(0);
  EXPECT_EQ(Pacer.TakeDue(15), 1);
  Pacer.SetMostTicks(5);
  EXPECT_EQ(Pacer.Next(), 20);
  EXPECT_EQ(Pacer.TakeDue(60), 5);
  EXPECT_EQ(Pacer.Next(), 70);
  Pacer.SetMostTicks(0);
  EXPECT_EQ(Pacer.TakeDue(100), 1) << "a share below one counts as one";
}

}  // namespace
