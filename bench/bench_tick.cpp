// The cost of one battle tick: the battle alone with full tables, and the battle drawing
// on the software canvas at full-HD size, also at a pixel scale of 2 (the same field on
// 3840 x 2160 real pixels).
#include <benchmark/benchmark.h>

#include "battle/battle.h"
#include "display/drawing.h"
#include "display/pictures.h"
#include "settings/settings.h"
#include "shell/window_battle.h"
#include "ui/change_canvas.h"
#include "ui/null_canvas.h"
#include "ui/raster_canvas.h"

// A 1920 x 1080 field on Real drawn at Scale.
static void StartOn(TWindowBattle &Battle, int32_t Scale, int32_t Limit, int32_t StartLevel,
                    uint32_t SeedOffset = 0) {
  Battle.Start(1920 * Scale, 1080 * Scale, Scale, 1 + SeedOffset, {Limit, DefaultBaseVisible});
  Level = StartLevel;
}

static void BM_TickFullTablesNullCanvas(benchmark::State &State) {
  TNullCanvas Canvas;
  TWindowBattle Battle(Canvas);
  StartOn(Battle, 1, 256, 99999);
  for (int t = 0; t < 5000; t++) BattleTick();  // fill the tables
  int64_t Occupied = 0;
  for (auto _ : State) {
    BattleTick();
    Occupied += SingleCount + CarrierCount;
  }
  State.counters["enemies"] =
      benchmark::Counter(double(Occupied), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickFullTablesNullCanvas)->Iterations(200000);

// Counts ground flashes (each starts with a white pen) on top of the raster canvas.
class TFlashCounter : public TRasterCanvas {
 public:
  using TRasterCanvas::TRasterCanvas;
  int64_t Flashes = 0;
  void SetPenColor(TColor Color) override {
    Flashes += Color == clWhite;
    TRasterCanvas::SetPenColor(Color);
  }
};

// Interceptors rarely miss on a field this tall, so ground flashes are forced: every
// FlashPeriod ticks the first flying enemy is put just above the ground line, to land
// with a flash in the next tick.
static void LandOneEnemy() {
  for (EnemySlot &E : Enemies) {
    if (E.state < esWarhead || E.state > esFragment) continue;
    E.y = FieldBottom - 16 - E.dy;
    return;
  }
}

static void BM_TickRaster1920x1080(benchmark::State &State) {
  const int FlashPeriod = int(State.range(0));
  const int32_t Scale = int32_t(State.range(1));
  TFlashCounter Real(1920 * Scale, 1080 * Scale, Scale);
  Real.Prepare(SaverPictures);
  TWindowBattle Battle(Real);
  StartOn(Battle, Scale, 100, 0);  // the saver's defaults, from a fresh start
  int64_t Tick = 0;
  for (auto _ : State) {
    if (FlashPeriod && ++Tick % FlashPeriod == 0) LandOneEnemy();
    BattleTick();
  }
  State.counters["flashes"] = benchmark::Counter(double(Real.Flashes));
  State.counters["level"] = Level;
}
// Flash period 0: free play; 50: two ground flashes a second at the saver's 100 ticks a
// second. Scale 1 and 2.
BENCHMARK(BM_TickRaster1920x1080)
    ->ArgNames({"flash_period", "scale"})
    ->Args({0, 1})
    ->Args({50, 1})
    ->Args({0, 2})
    ->Args({50, 2})
    ->Iterations(200000);

// The same with the changed rectangles noted and taken at 60 frames a second, as a window
// that presents only what changed does: set against BM_TickRaster1920x1080.
static void BM_TickTracked1920x1080(benchmark::State &State) {
  const int32_t Scale = int32_t(State.range(0));
  TRasterCanvas Raster(1920 * Scale, 1080 * Scale, Scale);
  Raster.Prepare(SaverPictures);
  TChangeCanvas Changes(0, 4, &Raster);
  TWindowBattle Battle(Changes);
  StartOn(Battle, Scale, 100, 0);
  static TRect Taken[TChangeCanvas::MaxRects];
  int64_t Tick = 0, Rects = 0, Frames = 0;
  for (auto _ : State) {
    BattleTick();
    ++Tick;
    if (Tick * 60 / 100 != (Tick - 1) * 60 / 100) {
      Rects += Changes.Take(Taken);
      ++Frames;
    }
  }
  State.counters["rects_per_frame"] = double(Rects) / double(Frames ? Frames : 1);
}
BENCHMARK(BM_TickTracked1920x1080)->ArgName("scale")->Arg(1)->Arg(2)->Iterations(200000);

static void BM_TickRasterFullTables1920x1080(benchmark::State &State) {
  TRasterCanvas Canvas(1920, 1080);
  Canvas.Prepare(SaverPictures);
  TWindowBattle Battle(Canvas);
  StartOn(Battle, 1, 256, 99999);
  for (int t = 0; t < 5000; t++) BattleTick();
  for (auto _ : State) BattleTick();
}
BENCHMARK(BM_TickRasterFullTables1920x1080)->Iterations(50000);

// What a battle on each monitor adds: one switch, the current battle's state put aside
// and the next one's taken in, as before each of its ticks. Set against a tick with full
// tables above.
static void BM_SwitchBattle(benchmark::State &State) {
  TNullCanvas Canvas;
  TWindowBattle Left(Canvas), Right(Canvas);
  for (TWindowBattle *Battle : {&Left, &Right}) {
    StartOn(*Battle, 1, 256, 99999, Battle == &Right);
    for (int t = 0; t < 5000; t++) Battle->Tick();
  }
  bool Turn = false;
  for (auto _ : State) {
    (Turn ? Left : Right).MakeCurrent();
    Turn = !Turn;
  }
}
BENCHMARK(BM_SwitchBattle);

static void BM_GroundFlash1920x1080(benchmark::State &State) {
  const int32_t Scale = int32_t(State.range(0));
  TRasterCanvas Real(1920 * Scale, 1080 * Scale, Scale);
  TWindowBattle Battle(Real);
  StartOn(Battle, Scale, 0, 0);
  int32_t gx = 0;
  for (auto _ : State) DrawGroundFlash(gx = (gx + 97) % 1920);
}
BENCHMARK(BM_GroundFlash1920x1080)->ArgName("scale")->Arg(1)->Arg(2);

BENCHMARK_MAIN();
