// The battle in a web page. The page's scripts (page*.js) drive it through the functions
// below: it chooses the canvas size, the scale and the settings, asks for the ticks that
// are due, and copies the rectangles of the picture that changed onto its canvas. The
// pixels are the raster canvas's own at the field's size, kept in the browser's byte
// order, so that a page shows exactly what tolvane-sim draws for the same run.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "battle/battle.h"
#include "display/pictures.h"
#include "platform/web/page_canvas.h"
#include "settings/settings.h"
#include "shell/tick_pacer.h"
#include "shell/window_battle.h"
#include "ui/change_canvas.h"
#include "ui/pixel_order.h"
#include "ui/raster_canvas.h"

namespace {

std::unique_ptr<TRasterCanvas> Raster;
std::unique_ptr<TPageCanvas> Changes;
int32_t PeakRects[5 * TPageCanvas::MaxPeaks];
std::unique_ptr<TWindowBattle> Battle;
TRect Taken[TChangeCanvas::MaxRects];
int32_t ChangeRects[4 * TChangeCanvas::MaxRects];
int32_t Parsed[2];

// The page's clock is performance.now(), in milliseconds with a fraction; the pacer counts
// it in whole microseconds, finer than any browser reports it.
constexpr int64_t PacerUnitsPerMs = 1000;
constexpr int64_t TickPeriod = 1000 * PacerUnitsPerMs / TicksPerSecond;
static_assert(TickPeriod * TicksPerSecond == 1000 * PacerUnitsPerMs, "a whole period");
constexpr double TickMs = 1000.0 / TicksPerSecond;
int64_t PacerTime(double Ms) { return std::llround(Ms * PacerUnitsPerMs); }
TTickPacer Pacer(TickPeriod, MaxCatchUp);

}  // namespace

extern "C" {

// A new battle on a window of Width x Height real pixels (1 to MaxRasterSide each) drawn at
// Scale: the field is the window over the scale. The battle is drawn at the field's own
// size, once: the browser enlarges it by the scale, which gives the same pixels as
// drawing each pixel as a block. Seed stands in for the clock; the two settings are
// those the page holds. Returns the scale used (the window may hold less), or 0 when
// the memory for it cannot be had.
EMSCRIPTEN_KEEPALIVE int tolvane_start(int32_t Width, int32_t Height, int32_t Scale, uint32_t Seed,
                                       int32_t Limit, int32_t Markers) {
  Width = std::clamp(Width, 1, MaxRasterSide);
  Height = std::clamp(Height, 1, MaxRasterSide);
  Scale = WindowPixelScale(Scale, Width, Height);
  const int32_t FieldWidth = Width / Scale, FieldHeight = Height / Scale;
  Battle.reset();
  Changes.reset();
  Raster.reset();
  Raster.reset(new (std::nothrow) TRasterCanvas(FieldWidth, FieldHeight, 1, TPixelOrder::Abgr));
  if (!Raster || Raster->Width() != FieldWidth) {
    Raster.reset();
    return 0;
  }
  Raster->Prepare(SaverPictures);
  Changes = std::make_unique<TPageCanvas>(*Raster, FieldHeight);
  Battle = std::make_unique<TWindowBattle>(*Changes);
  Battle->Start(FieldWidth, FieldHeight, 1, Seed, {Limit, static_cast<int8_t>(Markers)});
  // The window's first repaint: the black field with the visible markers.
  Changes->Repaint(Battle->Form.BaseMarkers, 3);
  return Scale;
}

// Count battle ticks, drawn.
EMSCRIPTEN_KEEPALIVE void tolvane_tick(int32_t Count) {
  if (!Battle) return;
  for (int32_t I = 0; I < Count; ++I) Battle->Tick();
}

// The battle's pace on the page's clock (NowMs: performance.now() or a frame's time). The
// next tick is due a period after NowMs, as at a start or on waking: the time before is
// not made up.
EMSCRIPTEN_KEEPALIVE void tolvane_restart_ticks(double NowMs) { Pacer.Restart(PacerTime(NowMs)); }
// Runs the ticks due at NowMs, drawn; returns how many.
EMSCRIPTEN_KEEPALIVE int32_t tolvane_tick_due(double NowMs) {
  const int32_t Due = int32_t(Pacer.TakeDue(PacerTime(NowMs)));
  tolvane_tick(Due);
  return Due;
}
// The least time between the frames the page draws, FrameMs, 0 for none: a frame runs a
// frame's worth of ticks and one more, never fewer than MaxCatchUp, so that a limited
// page keeps the pace. The tick that is due stays due.
EMSCRIPTEN_KEEPALIVE void tolvane_limit_frames(double FrameMs) {
  constexpr double MostEver = 1 << 30;  // four months' ticks: as good as no cap
  const double Worth = FrameMs > 0 ? std::ceil(FrameMs / TickMs) + 1 : 0;
  const int64_t Most = std::max<int64_t>(MaxCatchUp, int64_t(std::min(Worth, MostEver)));
  Pacer.SetMostTicks(Most);
}
EMSCRIPTEN_KEEPALIVE int32_t tolvane_ticks_per_second() { return TicksPerSecond; }

// The field's pixels: width x height of R, G, B, 255 bytes, at the field's own size.
EMSCRIPTEN_KEEPALIVE const uint32_t *tolvane_pixels() {
  return Raster ? Raster->Pixels() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int32_t tolvane_width() { return Raster ? Raster->Width() : 0; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_height() { return Raster ? Raster->Height() : 0; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_field_width() { return Battle ? Battle->Form.ClientWidth : 0; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_field_height() {
  return Battle ? Battle->Form.ClientHeight : 0;
}

// What changed since the last call: the count of rectangles, each four int32 values
// (x, y, width, height) at tolvane_change_rects().
EMSCRIPTEN_KEEPALIVE int32_t tolvane_take_changes() {
  if (!Changes) return 0;
  const int32_t Count = Changes->Take(Taken);
  for (int32_t I = 0; I < Count; ++I) {
    const TRect &R = Taken[I];
    const int32_t Quad[4] = {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top};
    std::memcpy(ChangeRects + 4 * I, Quad, sizeof Quad);
  }
  return Count;
}
EMSCRIPTEN_KEEPALIVE const int32_t *tolvane_change_rects() { return ChangeRects; }

// The ground flashes' peaks since the last call: their count, each five int32 values
// (x, y, width, height, and the offset of its first pixel in tolvane_peak_pixels(), in
// pixels; rows of width pixels) at tolvane_peak_rects(). A page shows them over its
// frame; their areas count as changed for the next one, which shows the battle there.
EMSCRIPTEN_KEEPALIVE int32_t tolvane_take_peaks() {
  if (!Changes) return 0;
  const int32_t Count = Changes->TakePeaks();
  for (int32_t I = 0; I < Count; ++I) {
    const TPageCanvas::TPeak &P = Changes->Peaks[I];
    const int32_t Five[5] = {P.Area.Left, P.Area.Top, P.Area.Right - P.Area.Left,
                             P.Area.Bottom - P.Area.Top, P.Offset};
    std::memcpy(PeakRects + 5 * I, Five, sizeof Five);
    Changes->Mark(P.Area);
  }
  return Count;
}
EMSCRIPTEN_KEEPALIVE const int32_t *tolvane_peak_rects() { return PeakRects; }
EMSCRIPTEN_KEEPALIVE const uint32_t *tolvane_peak_pixels() {
  return Changes ? Changes->Pixels.get() : nullptr;
}
// For the tests: the pixels the drawing calls before the last take covered, each call's
// rectangle counted in full; how many rectangles they were; and what a copy's call costs
// in pixels.
EMSCRIPTEN_KEEPALIVE double tolvane_touched_pixels() {
  return Changes ? double(Changes->LastTouched) : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t tolvane_touched_rects() { return Changes ? Changes->LastMarks : 0; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_copy_call_cost() { return TPageCanvas::CopyCallCost; }

// The settings in the text of a settings file (null: no file, the defaults), read as the
// saver reads its file: the enemy limit and the marker flag, at the returned address.
EMSCRIPTEN_KEEPALIVE const int32_t *tolvane_parse_settings(const char *Text) {
  SettingsValues V{DefaultMisailNum, DefaultBaseVisible};
  // A number that cannot be read keeps the value the program started with.
  if (Text) V = ParseSettings(Text, std::strlen(Text), {MisailNum, BaseVisible});
  Parsed[0] = V.MisailNum;
  Parsed[1] = V.BaseVisible;
  return Parsed;
}

// The window icon's 32 x 32 picture in R, G, B, 255 bytes, for the settings panel.
EMSCRIPTEN_KEEPALIVE const uint32_t *tolvane_icon() {
  static uint32_t Icon[32 * 32];
  for (int I = 0; I < 32 * 32; ++I) Icon[I] = PicturePixel(Icon32Picture, I, TPixelOrder::Abgr);
  return Icon;
}

// The enemy limits a user may choose, the settings' defaults and the longest side of a
// window, as the portable code names them: the page's controls and address follow these.
EMSCRIPTEN_KEEPALIVE int32_t tolvane_min_misailnum() { return MinMisailNum; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_max_misailnum() { return MaxMisailNum; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_default_misailnum() { return DefaultMisailNum; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_default_base_visible() { return DefaultBaseVisible; }
EMSCRIPTEN_KEEPALIVE int32_t tolvane_max_raster_side() { return MaxRasterSide; }

// The pixel scale for a screen of Dpi pixels per inch.
EMSCRIPTEN_KEEPALIVE int32_t tolvane_scale_for_dpi(double Dpi) { return PixelScaleForDpi(Dpi); }

}  // extern "C"
