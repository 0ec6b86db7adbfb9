/*
 * Passes each fill and arc on to the change canvas and, while the pen is white, grows a box around
 * them. When IsFlashPeak judges a pen change to end a peak, the raster's pixels in that box are
 * copied into Pixels. TakePeaks hands over the batch and resets it.
 */
#include "platform/web/page_canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/drawing.h"

TPageCanvas::TPageCanvas(TRasterCanvas &Raster, int32_t Height)
    : TChangeCanvas(CopyCallCost, MergeWindow, &Raster) {
  // A dome's box fits in (2 R + 1) x (R + 1) for R the flash's radius and one to spare.
  const int64_t Radius = GroundFlashRadius(Height) + 1;
  // For a radius of 10, that is 8 × 21 × 11 = 1848 pixels.
  Room = MaxPeaks * (2 * Radius + 1) * (Radius + 1);
  Pixels.reset(new (std::nothrow) uint32_t[size_t(Room)]);
  // A failed allocation leaves Room at 0, so Keep stores no peak.
  if (!Pixels) Room = 0;
}

int32_t TPageCanvas::TakePeaks() {
  const int32_t Taken = Count;
  Count = 0;
  Used = 0;
  return Taken;
}

void TPageCanvas::FillPenRects(const TRect *Rects, int32_t Number) {
  TChangeCanvas::FillPenRects(Rects, Number);
  for (int32_t I = 0; I < Number; ++I) Grow(Rects[I]);
}

void TPageCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                      int32_t X4, int32_t Y4) {
  TChangeCanvas::Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Grow({std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2) + 1, std::max(Y1, Y2) + 1});
}

void TPageCanvas::PenChanging(TColor From, TColor To) {
  if (IsFlashPeak(From, To)) Keep();
  White = To == clWhite;
  // Each pen's run starts a fresh box.
  Dome = {0, 0, 0, 0};
}

void TPageCanvas::Grow(const TRect &R) {
  if (!White) return;
  // An empty Dome is replaced rather than merged, so its zero corner never widens the box.
  Dome = Dome.Right > Dome.Left ? BoundingBox(Dome, R) : R;
}

void TPageCanvas::Keep() {
  const TRasterCanvas &R = *Raster();
  const TRect A{std::max(Dome.Left, 0), std::max(Dome.Top, 0), std::min(Dome.Right, R.Width()),
                std::min(Dome.Bottom, R.Height())};
  const int64_t W = A.Right - A.Left, H = A.Bottom - A.Top;
  // A peak that does not fit whole is dropped.
  if (W <= 0 || H <= 0 || Count == MaxPeaks || Used + W * H > Room) return;
  for (int64_t Y = 0; Y < H; ++Y)
    std::memcpy(Pixels.get() + Used + Y * W, R.Pixels() + (A.Top + Y) * R.Width() + A.Left,
                size_t(W) * sizeof(uint32_t));
  Peaks[Count++] = {A, int32_t(Used)};
  Used += W * H;
}
