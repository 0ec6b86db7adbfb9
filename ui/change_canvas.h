// A raster canvas that remembers which rectangles its drawing touched, so that a window
// or a page is handed only those: the battle draws in memory, and the platform presents
// what changed once per display frame, however many ticks ran.
#pragma once

#include <cstdint>

#include "ui/forwarding_canvas.h"
#include "ui/raster_canvas.h"
#include "ui/ui.h"

class TChangeCanvas : public TForwardingCanvas {
 public:
  static constexpr int32_t MaxRects = 4096;

  // Draws on Raster (which may be set later). A rectangle is merged into one of the
  // MergeWindow most recent ones when their bounding box costs no more to present than
  // both apart, where presenting costs CallCost (in the time of one pixel's copy) plus a
  // pixel each: a sprite's erase and redraw become one rectangle, and with a dear call,
  // sprites on the same rows too. A wider window finds more, at a cost per drawing call.
  TChangeCanvas(int64_t CallCost, int32_t MergeWindow, TRasterCanvas *Raster = nullptr);
  ~TChangeCanvas() override = default;

  // Draws on Raster from now on; everything counts as changed.
  void SetRaster(TRasterCanvas &Raster);
  TRasterCanvas *Raster() const { return FRaster; }
  void SetCallCost(int64_t CallCost) { FCallCost = CallCost; }

  // Repaints the raster as a window system does (black, then the visible markers), and
  // everything counts as changed: a new battle, a window shown again.
  void Repaint(const TShape *const *Shapes, int Count);
  // Everything counts as changed.
  void TakeAll();
  // Area counts as changed.
  void Mark(const TRect &Area) { Mark(Area.Left, Area.Top, Area.Right, Area.Bottom); }

  // The changed rectangles, top down and merged where cheaper, into Out, which holds
  // MaxRects; then nothing counts as changed. Returns how many.
  int32_t Take(TRect *Out);

  // What the drawing calls before the last Take covered: the pixels, overlaps counted
  // again, and the rectangles.
  int64_t LastTouched = 0;
  int32_t LastMarks = 0;

  void CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) override;
  void FillRect(const TRect &Rect) override;
  void FillPenRects(const TRect *Rects, int32_t Count) override;
  void SetPenColor(TColor Color) override;
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4) override;

 protected:
  // The pen is about to turn from From to To; what is drawn so far is in the raster and
  // marked. A moment a platform may want to show (a ground flash's peak).
  virtual void PenChanging(TColor From, TColor To) {
    (void)From;
    (void)To;
  }

 private:
  int64_t CopyCost(const TRect &R) const;
  bool MergeIntoRecent(TRect *List, int32_t Count, TRect New) const;
  void Mark(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom);

  int64_t FCallCost;
  int32_t FMergeWindow;
  TRasterCanvas *FRaster;
  TColor FPen = clBlack;
  int32_t FCount = 0;
  int64_t FTouched = 0;
  int32_t FMarks = 0;
  TRect FRects[MaxRects]{};
};
