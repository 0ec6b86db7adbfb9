// Battles on several windows in one process, and the rule that gives each monitor its
// window: a battle ticked in turn with others draws and ends exactly as it does alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "settings/settings.h"
#include "shell/monitors.h"
#include "shell/window_battle.h"
#include "tests/alloc_counter.h"
#include "tests/fake_canvas.h"
#include "ui/null_canvas.h"

namespace {

// Every battle here: the seed 7 plus its window's offset, the table's whole width of
// enemies and the markers shown.
constexpr uint32_t Seed = 7;
constexpr SettingsValues Settings{256, DefaultBaseVisible};

// The battle's whole state as text, as tolvane-sim --dump prints it.
std::string DumpState() {
  // DumpState reads the current battle's globals, so the battle must be made current before it is
  // dumped. Lines follow slot order, and within a slot the enemy comes before the interceptor.
  // %.17g prints each double with enough digits to round-trip, so equal text means equal values.
  std::string Text;
  // 200 bytes hold the longest line: a prefix, a slot number and four %.17g doubles of at most 24
  // characters each.
  char Line[200];
  std::snprintf(Line, sizeof Line, "level %d single %d carrier %d field %d %d bases %d %d %d\n",
                Level, SingleCount, CarrierCount, FieldWidth, FieldHeight, BaseLX, BaseCX, BaseRX);
  Text += Line;
  for (int i = 0; i < SlotCount; i++) {
    const EnemySlot &E = Enemies[i];
    const InterceptorSlot &I = Interceptors[i];
    // Empty enemy slots and inactive interceptors are left out; both tables are walked up to
    // SlotCount.
    if (E.state != esEmpty) {
      std::snprintf(Line, sizeof Line, "enemy %d %d %.17g %.17g %.17g %.17g\n", i, E.state, E.x,
                    E.y, E.dx, E.dy);
      Text += Line;
    }
    if (I.active) {
      std::snprintf(Line, sizeof Line, "interceptor %d %.17g %.17g %.17g %.17g\n", i, I.x, I.y,
                    I.dx, I.dy);
      Text += Line;
    }
  }
  // The generator is included, so runs whose slots match but whose generators differ still give
  // different text.
  std::snprintf(Line, sizeof Line, "next draw %d\n", NextRandom());  // the generator too
  Text += Line;
  return Text;
}

// One window: its real size, the scale asked for and the offset its seed gets.
struct TWindowCase {
  int32_t Width, Height, Scale;
  uint32_t SeedOffset;
};

struct TRun {
  // The canvas records its calls in real pixels, so the calls of a window at scale 2 are compared
  // in device coordinates.
  std::vector<std::string> Calls;  // what the window's canvas was asked, in real pixels
  std::string State;
};

class WindowBattles : public ::testing::Test {
 protected:
  static constexpr int32_t StartLevel = 1500;  // carriers, splits and fast enemies
  // Level lives in the globals, and a battle started when no other is current keeps it, so it is
  // reset here to keep a level from carrying into the next test.
  void TearDown() override { Level = 0; }

  // Start can zero Level, which is why Level is set only afterwards. A lone battle remains current
  // after its ticks, so DumpState reads it without MakeCurrent.
  static TRun RunAlone(const TWindowCase &W, int Ticks) {
    TFakeCanvas Real;
    TWindowBattle Battle(Real);
    Battle.Start(W.Width, W.Height, W.Scale, Seed + W.SeedOffset, Settings);
    Level = StartLevel;
    for (int T = 0; T < Ticks; T++) Battle.Tick();
    return {Real.Calls, DumpState()};
  }
};

struct TTurnCase {
  const char *Name;
  std::vector<TWindowCase> Windows;
  int Ticks;
};

class BattlesInTurn : public WindowBattles, public ::testing::WithParamInterface<TTurnCase> {};

TEST_P(BattlesInTurn, EachDrawsAndEndsAsItDoesAlone) {
  const TTurnCase &C = GetParam();
  std::vector<TRun> Alone;
  // Each window first runs on its own, one after the other, to give the reference.
  for (const TWindowCase &W : C.Windows) Alone.push_back(RunAlone(W, C.Ticks));

  std::vector<std::unique_ptr<TFakeCanvas>> Reals;
  std::vector<std::unique_ptr<TWindowBattle>> Battles;
  // Each battle is current right after its Start, so the Level written next belongs to that
  // battle.
  for (const TWindowCase &W : C.Windows) {
    Reals.push_back(std::make_unique<TFakeCanvas>());
    Battles.push_back(std::make_unique<TWindowBattle>(*Reals.back()));
    Battles.back()->Start(W.Width, W.Height, W.Scale, Seed + W.SeedOffset, Settings);
    Level = StartLevel;
  }
  // The ticks interleave: every battle runs tick T before any battle runs tick T+1, so anything
  // one battle left in the globals would show up in the next battle's result.
  for (int T = 0; T < C.Ticks; T++)
    for (auto &Battle : Battles) Battle->Tick();

  for (size_t K = 0; K < Battles.size(); K++) {
    SCOPED_TRACE("window " + std::to_string(K));
    // MakeCurrent loads window K's state into the globals before it is dumped.
    Battles[K]->MakeCurrent();
    EXPECT_EQ(DumpState(), Alone[K].State);
    // The sizes are compared first, then the lists element by element with ==.
    ASSERT_EQ(Reals[K]->Calls.size(), Alone[K].Calls.size());
    EXPECT_TRUE(Reals[K]->Calls == Alone[K].Calls);
  }
  // The runs differ from each other: the windows do not mirror one another.
  for (size_t K = 1; K < Alone.size(); K++) EXPECT_NE(Alone[K].State, Alone[0].State);
}

// In ThreeSizesAndScales, the 3840 x 2160 window at scale 2 has a 1920 x 1080 field, the same as
// the first window, so only the seed offset sets the two apart.
INSTANTIATE_TEST_SUITE_P(
    Windows, BattlesInTurn,
    ::testing::Values(
        TTurnCase{"TwoSizes", {{1920, 1080, 1, 0}, {1280, 1024, 1, 1}}, 3000},
        TTurnCase{"ThreeSizesAndScales",
                  {{1920, 1080, 1, 0}, {3840, 2160, 2, 1}, {1366, 768, 1, 2}},
                  2000},
        TTurnCase{"SameSizeOtherSeed", {{800, 600, 1, 0}, {800, 600, 1, 1}}, 2500},
        TTurnCase{"TinyBesideLarge", {{20, 12, 1, 0}, {1024, 768, 3, 1}, {1, 1, 2, 2}}, 1500}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// The first battle raises Level to 321 and is then destroyed. Next.Start keeps 321, unlike a start
// while another battle is current, and frmMain then points at Next's form.
TEST_F(WindowBattles, ALoneBattleIsTheGlobalsAsTheyAre) {
  TFakeCanvas Real;
  {
    TWindowBattle First(Real);
    First.Start(640, 480, 1, Seed, Settings);
    Level = 321;
    First.Tick();
    EXPECT_EQ(FieldWidth, 640);
  }
  // A battle started after the current one is gone keeps the level, as a reset does.
  TWindowBattle Next(Real);
  Next.Start(320, 200, 1, Seed, Settings);
  EXPECT_EQ(Level, 321);
  EXPECT_EQ(FieldWidth, 320);
  EXPECT_EQ(frmMain, &Next.Form);
}

// A holds level 5000. B is started while A is current: its Level is 0 and its field is 800 / 2 =
// 400 wide. Level 9 written while B is current is found again after switching to A and back.
TEST_F(WindowBattles, EachKeepsItsOwnLevelAndForm) {
  TFakeCanvas Real;
  TWindowBattle A(Real), B(Real);
  A.Start(640, 480, 1, Seed, Settings);
  Level = 5000;
  B.Start(800, 600, 2, Seed + 1, Settings);
  EXPECT_EQ(Level, 0) << "a second battle starts from an empty state";
  EXPECT_EQ(FieldWidth, 400);
  Level = 9;
  A.MakeCurrent();
  EXPECT_EQ(Level, 5000);
  EXPECT_EQ(FieldWidth, 640);
  EXPECT_EQ(frmMain, &A.Form);
  B.MakeCurrent();
  EXPECT_EQ(Level, 9);
  EXPECT_EQ(frmMain, &B.Form);
}

// Both battles are started before counting begins; 2000 rounds of alternating ticks on null
// canvases must leave AllocationCount unchanged.
TEST_F(WindowBattles, TicksInTurnAllocateNothing) {
  TNullCanvas Null;
  TWindowBattle A(Null), B(Null);
  A.Start(1920, 1080, 1, Seed, Settings);
  B.Start(1280, 1024, 2, Seed + 1, Settings);
  const long Before = AllocationCount();
  for (int T = 0; T < 2000; T++) {
    A.Tick();
    B.Tick();
  }
  EXPECT_EQ(AllocationCount() - Before, 0);
}

// ---- The monitors' windows -------------------------------------------------------------

struct TLayoutCase {
  const char *Name;
  std::vector<TMonitor> Monitors;
  // Each window's rectangle, scale and field, in order.
  struct TExpected {
    TRect Bounds;
    int32_t Scale, FieldWidth, FieldHeight;
  };
  std::vector<TExpected> Windows;
};

class MonitorLayout : public ::testing::TestWithParam<TLayoutCase> {};

// Windows come back primary first, whatever its place in the input, then the others in input
// order.
TEST_P(MonitorLayout, GivesEachMonitorItsWindow) {
  const TLayoutCase &C = GetParam();
  const std::vector<TMonitorWindow> Windows = MonitorWindows(C.Monitors);
  ASSERT_EQ(Windows.size(), C.Windows.size());
  for (size_t K = 0; K < Windows.size(); K++) {
    SCOPED_TRACE("window " + std::to_string(K));
    const TRect &Got = Windows[K].Bounds, &Want = C.Windows[K].Bounds;
    EXPECT_EQ(Got.Left, Want.Left);
    EXPECT_EQ(Got.Top, Want.Top);
    EXPECT_EQ(Got.Right, Want.Right);
    EXPECT_EQ(Got.Bottom, Want.Bottom);
    EXPECT_EQ(Windows[K].Scale, C.Windows[K].Scale);
    EXPECT_EQ(Windows[K].FieldWidth(), C.Windows[K].FieldWidth);
    EXPECT_EQ(Windows[K].FieldHeight(), C.Windows[K].FieldHeight);
  }
}

// The cases show the rules by number. At density 192 a 1280 x 1024 mirror gets scale 2 and a 640 x
// 512 field. At scale 3, 2561 x 1441 gives 853 x 480, rounded down. Densities 144 and 0 give scale
// 1. A 1 x 2 monitor stays at scale 1. Rectangles with no area are dropped. A monitor inside
// another merges into the outer one. An oversized monitor keeps its top-left corner and is clamped
// to MaxMonitorSide.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorLayout,
    ::testing::Values(
        TLayoutCase{"One", {{{0, 0, 1920, 1080}, 96, true}}, {{{0, 0, 1920, 1080}, 1, 1920, 1080}}},
        TLayoutCase{"SideBySideDifferentHeights",
                    {{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 4480, 1440}, 96, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080}, {{1920, 0, 4480, 1440}, 1, 2560, 1440}}},
        TLayoutCase{"TopsOffset",
                    {{{0, 0, 1920, 1080}, 96, true}, {{1920, 300, 3200, 1324}, 96, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080}, {{1920, 300, 3200, 1324}, 1, 1280, 1024}}},
        TLayoutCase{"NegativeXPrimaryFirst",
                    {{{-1280, 300, 0, 1324}, 96, false}, {{0, 0, 1920, 1080}, 96, true}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080}, {{-1280, 300, 0, 1324}, 1, 1280, 1024}}},
        TLayoutCase{"Stacked",
                    {{{0, 0, 1920, 1080}, 96, true}, {{0, -1080, 1920, 0}, 96, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080}, {{0, -1080, 1920, 0}, 1, 1920, 1080}}},
        TLayoutCase{"MirroredIsOneWindow",
                    {{{0, 0, 1920, 1080}, 96, true}, {{0, 0, 1920, 1080}, 96, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080}}},
        TLayoutCase{"UnequalMirrorIsTheLargersWindowAtItsDensity",
                    {{{0, 0, 1024, 768}, 96, true}, {{0, 0, 1280, 1024}, 192, false}},
                    {{{0, 0, 1280, 1024}, 2, 640, 512}}},
        TLayoutCase{"InsideAnotherAnywhereIsItsArea",
                    {{{0, 0, 1920, 1080}, 96, true},
                     {{1920, 0, 3200, 1024}, 96, false},
                     {{2000, 100, 2800, 700}, 96, false},
                     {{3200, 1024, 3200 + 800, 1024 + 600}, 96, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080},
                     {{1920, 0, 3200, 1024}, 1, 1280, 1024},
                     {{3200, 1024, 4000, 1624}, 1, 800, 600}}},
        TLayoutCase{"NestedThreeDeepIsTheOutermost",
                    {{{100, 100, 300, 300}, 96, true},
                     {{50, 50, 500, 500}, 96, false},
                     {{0, 0, 800, 600}, 96, false}},
                    {{{0, 0, 800, 600}, 1, 800, 600}}},
        TLayoutCase{"OverlappingKeepsBoth",
                    {{{0, 0, 1920, 1080}, 96, true}, {{960, 0, 2880, 1080}, 96, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080}, {{960, 0, 2880, 1080}, 1, 1920, 1080}}},
        TLayoutCase{"DensitiesPerMonitor",
                    {{{0, 0, 1920, 1080}, 96, true},
                     {{1920, 0, 4800, 1800}, 144, false},
                     {{4800, 0, 8640, 2160}, 192, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080},
                     {{1920, 0, 4800, 1800}, 1, 2880, 1800},
                     {{4800, 0, 8640, 2160}, 2, 1920, 1080}}},
        TLayoutCase{"OddSizeAtScaleThree",
                    {{{0, 0, 2561, 1441}, 288, true}},
                    {{{0, 0, 2561, 1441}, 3, 853, 480}}},
        TLayoutCase{"SmallerThanASpriteAndUnknownDensity",
                    {{{0, 0, 1920, 1080}, 0, true}, {{1920, 0, 1921, 2}, 192, false}},
                    {{{0, 0, 1920, 1080}, 1, 1920, 1080}, {{1920, 0, 1921, 2}, 1, 1, 2}}},
        TLayoutCase{"NoAreaLeftOut",
                    {{{0, 0, 0, 1080}, 96, true}, {{5, 5, 4, 9}, 96, false}, {{0, 0, 8, 8}, 96, false}},
                    {{{0, 0, 8, 8}, 1, 8, 8}}},
        TLayoutCase{"HugeKeepsItsTopLeft",
                    {{{INT32_MIN, -10, INT32_MAX, 90000}, 96, true}},
                    {{{INT32_MIN, -10, INT32_MIN + MaxMonitorSide, -10 + MaxMonitorSide}, 1,
                      MaxMonitorSide, MaxMonitorSide}}},
        TLayoutCase{"NoneGiven", {}, {}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// There are 100 monitors in a row, each 640 wide, the first one primary. Sixteen of them give 16
// windows. All 100 are cut to MaxMonitorWindows, keeping the first ones in order, so the last
// window's left edge is (MaxMonitorWindows - 1) x 640.
TEST(MonitorLayoutLimits, SixteenMonitorsEachGetAWindowAndNoMoreThanTheMost) {
  std::vector<TMonitor> Monitors;
  for (int32_t K = 0; K < 100; K++) Monitors.push_back({{K * 640, 0, K * 640 + 640, 480}, 96, K == 0});
  std::vector<TMonitor> Sixteen(Monitors.begin(), Monitors.begin() + 16);
  EXPECT_EQ(MonitorWindows(Sixteen).size(), 16u);
  const std::vector<TMonitorWindow> Windows = MonitorWindows(Monitors);
  ASSERT_EQ(Windows.size(), size_t(MaxMonitorWindows));
  EXPECT_EQ(Windows.back().Bounds.Left, (MaxMonitorWindows - 1) * 640);
}

}  // namespace
