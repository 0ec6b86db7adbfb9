// The page's change canvas: the rectangles a tick drew, merged for the browser's cost of a
// copy, and the peaks of the ground flashes, which no frame between ticks would hold.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/change_canvas.h"
#include "ui/raster_canvas.h"
#include "ui/ui.h"

// A ground flash is drawn and painted over inside one tick, so no frame the page shows
// between ticks holds it. This keeps the dome's pixels at the moment it is whole (the
// box of what the white pen drew), for the page to show as a frame of its own.
class TPageCanvas : public TChangeCanvas {
 public:
  // What handing the browser a rectangle costs, in the time of copying one pixel: a call
  // costs about as much as 1024 pixels in Chromium (tests/web/bench.mjs; cost models that
  // also charged each row merged more and measured no faster).
  static constexpr int64_t CopyCallCost = 1024;
  static constexpr int32_t MergeWindow = 16;  // how many recent rectangles a new one tries
  static constexpr int32_t MaxPeaks = 8;      // in one batch of ticks; later ones are dropped

  struct TPeak {
    TRect Area;
    int32_t Offset;  // of its first pixel in Pixels; rows Area's width apart
  };

  // The peaks' pixels take room for MaxPeaks domes of a field Height high.
  TPageCanvas(TRasterCanvas &Raster, int32_t Height);

  // How many peaks since the last call, each in Peaks and its pixels in Pixels.
  int32_t TakePeaks();

  TPeak Peaks[MaxPeaks]{};
  std::unique_ptr<uint32_t[]> Pixels;

  void FillPenRects(const TRect *Rects, int32_t Number) override;
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4) override;

 protected:
  void PenChanging(TColor From, TColor To) override;

 private:
  void Grow(const TRect &R);
  void Keep();

  bool White = false;
  TRect Dome{0, 0, 0, 0};
  int32_t Count = 0;
  int64_t Used = 0, Room = 0;
};
