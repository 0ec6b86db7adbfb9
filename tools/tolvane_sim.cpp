// tolvane-sim: the battle without a window, for debugging, regression runs and demos.
// It resets the battle on a field of the given size from a fixed seed and runs it tick by
// tick, printing the drawing calls, the final state, a PNG of the last frame or a GIF.

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "battle/battle.h"
#include "display/drawing.h"
#include "display/pictures.h"
#include "settings/settings.h"
#include "shell/window_battle.h"
#include "tools/image_writers.h"
#include "tools/sim_options.h"
#include "ui/forwarding_canvas.h"
#include "ui/null_canvas.h"
#include "ui/raster_canvas.h"
#include "ui/trace_canvas.h"

static SimOptions Options;

static void Dump() {
  std::printf("level %d single %d carrier %d\n", Level, SingleCount, CarrierCount);
  for (int i = 0; i < SlotCount; i++) {
    const EnemySlot &E = Enemies[i];
    if (E.state != esEmpty)
      std::printf("enemy %d %d %.17g %.17g %.17g %.17g\n", i, E.state, E.x, E.y, E.dx, E.dy);
  }
  for (int i = 0; i < SlotCount; i++) {
    const InterceptorSlot &I = Interceptors[i];
    if (I.active) std::printf("interceptor %d %.17g %.17g %.17g %.17g\n", i, I.x, I.y, I.dx, I.dy);
  }
}

// A ground flash is drawn and painted over inside one tick, so no frame taken between
// ticks shows it. This keeps the moment the white dome is complete as a frame of its own,
// as an eye on a real screen catches it.
class TFlashCatcher : public TForwardingCanvas {
 public:
  TFlashCatcher(TRasterCanvas &Raster, TGifWriter &Gif)
      : TForwardingCanvas(&Raster), Raster(Raster), Gif(Gif) {}
  bool Failed = false;
  void SetPenColor(TColor Color) override {
    if (IsFlashPeak(Pen, Color) && Gif.IsOpen() && !Gif.AddFrame(Raster.Pixels())) Failed = true;
    Pen = Color;
    TForwardingCanvas::SetPenColor(Color);
  }

 private:
  TRasterCanvas &Raster;
  TGifWriter &Gif;
  TColor Pen = clBlack;
};

static int Fail(const std::string &Message) {
  std::fprintf(stderr, "tolvane-sim: %s\n", Message.c_str());
  return 2;
}

int main(int argc, char **argv) {
  std::string Error;
  if (!ParseSimOptions(argc, argv, Options, Error)) return Fail(Error);
  if (Options.Help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  if (Options.Version) {
    std::puts("tolvane-sim " TOLVANE_VERSION);
    return 0;
  }
  if (Options.SettingsFile.size() >= IniPathSize)
    return Fail("--settings: the path is longer than " + std::to_string(IniPathSize - 1) +
                " bytes");

  // The settings come from the file as the saver would load them, else the defaults;
  // the command line's values go over them for this run.
  std::memcpy(IniPath, Options.SettingsFile.c_str(), Options.SettingsFile.size() + 1);
  std::optional<int8_t> GivenBaseVisible;
  if (Options.BaseVisible) GivenBaseVisible = static_cast<int8_t>(*Options.BaseVisible);
  const SettingsValues Settings = RunSettings(Options.MisailNum, GivenBaseVisible);

  const bool Pictures = !Options.PngFile.empty() || !Options.GifFile.empty();
  if (Pictures && (Options.Width == 0 || Options.Height == 0))
    return Fail("--png and --gif need a field of at least 1 x 1");
  // The picture is the field blown up by the scale.
  const int32_t PictureWidth = Options.Width * Options.Scale;
  const int32_t PictureHeight = Options.Height * Options.Scale;
  const std::string PictureSize =
      std::to_string(PictureWidth) + " x " + std::to_string(PictureHeight);
  if (Pictures && (PictureWidth > MaxRasterSide || PictureHeight > MaxRasterSide))
    return Fail("--scale " + std::to_string(Options.Scale) + " makes a " + PictureSize +
                " picture; " + std::to_string(MaxRasterSide) + " x " +
                std::to_string(MaxRasterSide) + " at most");
  std::unique_ptr<TRasterCanvas> Raster;
  if (Pictures) {
    try {
      Raster = std::make_unique<TRasterCanvas>(PictureWidth, PictureHeight, Options.Scale);
    } catch (const std::bad_alloc &) {
    }
    if (!Raster || Raster->Width() != PictureWidth)
      return Fail("not enough memory for a " + PictureSize + " picture");
    Raster->Prepare(SaverPictures);
  }
  TGifWriter Gif;
  TNullCanvas Null;
  std::unique_ptr<TFlashCatcher> Catcher;
  if (Raster && !Options.GifFile.empty()) Catcher = std::make_unique<TFlashCatcher>(*Raster, Gif);
  TCanvas &Real = Catcher  ? static_cast<TCanvas &>(*Catcher)
                  : Raster ? static_cast<TCanvas &>(*Raster)
                           : static_cast<TCanvas &>(Null);
  TWindowBattle Battle(Real);
  // --trace prints each call the battle makes on its way to the battle's canvas.
  TTraceCanvas Trace(stdout, &Battle.Canvas);
  if (Options.Trace) Battle.Form.Canvas = &Trace;

  if (!Options.GifFile.empty() &&
      !Gif.Open(Options.GifFile.c_str(), PictureWidth, PictureHeight, Options.Every))
    return Fail("cannot write " + Options.GifFile);

  if (Options.Trace) std::puts("reset");
  Battle.Start(PictureWidth, PictureHeight, Options.Scale, Options.Seed, Settings);
  Level = Options.Level;  // the level the battle runs at; a reset keeps it and reads none
  // The window's first repaint: the black field with the visible markers.
  if (Raster) Raster->Repaint(Battle.Form.BaseMarkers, 3);
  if (Gif.IsOpen() && !Gif.AddFrame(Raster->Pixels()))
    return Fail("cannot write " + Options.GifFile);

  for (int64_t Tick = 1; Tick <= Options.Ticks; Tick++) {
    if (Options.Trace) std::printf("tick %lld\n", static_cast<long long>(Tick));
    Battle.Tick();
    if (Gif.IsOpen() &&
        ((Tick % Options.Every == 0 && !Gif.AddFrame(Raster->Pixels())) || Catcher->Failed))
      return Fail("cannot write " + Options.GifFile);
  }

  if (Options.Dump) Dump();
  if (Gif.IsOpen() && !Gif.Close()) return Fail("cannot write " + Options.GifFile);
  if (!Options.PngFile.empty() &&
      !WritePng(Options.PngFile.c_str(), Raster->Pixels(), PictureWidth, PictureHeight))
    return Fail("cannot write " + Options.PngFile);
  if (std::fflush(stdout) != 0) return Fail("cannot write the standard output");
  return 0;
}
