// When the battle's ticks are due: the one pacing rule the Windows, X11 and Wayland
// savers and the page share. Ticks are a fixed period apart on the driver's own clock (in
// any unit); a wake-up runs those that are due, at most a set number, and after a longer
// stall the battle skips ahead rather than racing to catch up.
#pragma once

#include <cstdint>

// The battle's pace, and the most ticks one wake-up runs where the driver has no reason
// of its own for another number.
constexpr int TicksPerSecond = 100;
constexpr int MaxCatchUp = 10;

class TTickPacer {
 public:
  // Ticks Period apart (at least 1), at most MostTicks (at least 1) a wake-up.
  TTickPacer(int64_t Period, int64_t MostTicks)
      : FPeriod(Period > 1 ? Period : 1), FMostTicks(MostTicks > 1 ? MostTicks : 1) {}

  // A new share a wake-up (at least 1), from the next wake-up on; the ticks' clock goes on.
  void SetMostTicks(int64_t MostTicks) { FMostTicks = MostTicks > 1 ? MostTicks : 1; }

  // The next tick is due one period after Now, as at the start: time that passed before
  // is not made up, so waking runs no burst.
  void Restart(int64_t Now) {
    FNext = Now + FPeriod;
    FTaken = 0;
  }
  // Whether one more tick is due at Now within this wake-up's share; it is counted as run.
  bool TakeOne(int64_t Now) {
    if (FNext > Now || FTaken >= FMostTicks) return false;
    FNext += FPeriod;
    ++FTaken;
    return true;
  }
  // Ends a wake-up: ticks still due beyond its share are skipped, the next one due a period
  // from Now.
  void Settle(int64_t Now) {
    if (FNext <= Now) FNext = Now + FPeriod;
    NewShare();
  }
  // Ends a wake-up that stopped between ticks (a frame to show first): the next wake-up
  // has a whole share and goes on with the ticks still due, skipping none.
  void NewShare() { FTaken = 0; }
  // A whole wake-up: how many ticks are due now (0 .. MostTicks), counted as run.
  int64_t TakeDue(int64_t Now) {
    int64_t Due = 0;
    while (TakeOne(Now)) ++Due;
    Settle(Now);
    return Due;
  }
  // When the next tick is due.
  int64_t Next() const { return FNext; }
  int64_t Period() const { return FPeriod; }

 private:
  int64_t FPeriod, FMostTicks;
  int64_t FNext = 0;
  int64_t FTaken = 0;
};
