#include "platform/wayland/wayland_geometry.h"

#include "ui/scaled_canvas.h"

TSurfaceGeometry SurfaceGeometry(int32_t LogicalWidth, int32_t LogicalHeight, int32_t OutputScale,
                                 int32_t Preferred120, int32_t ForcedScale) {
  TSurfaceGeometry G;
  if (LogicalWidth <= 0 || LogicalHeight <= 0) return G;
  int64_t Width, Height;
  int32_t Wanted;
  if (Preferred120 > 0) {
    // Halves round up, as compositors round a fractionally scaled size.
    Width = (int64_t{LogicalWidth} * Preferred120 + FractionalDenominator / 2) / FractionalDenominator;
    Height =
        (int64_t{LogicalHeight} * Preferred120 + FractionalDenominator / 2) / FractionalDenominator;
    G.Viewport = true;
    Wanted = PixelScaleForDpi(96.0 * Preferred120 / FractionalDenominator);
  } else {
    const int32_t Scale = OutputScale < 1 ? 1 : OutputScale > MaxPixelScale ? MaxPixelScale : OutputScale;
    Width = int64_t{LogicalWidth} * Scale;
    Height = int64_t{LogicalHeight} * Scale;
    G.BufferScale = Scale;
    Wanted = Scale;
  }
  if (Width < 1 || Height < 1 || Width > MaxBufferSide || Height > MaxBufferSide) return {};
  G.BufferWidth = int32_t(Width);
  G.BufferHeight = int32_t(Height);
  G.PixelScale = WindowPixelScale(ForcedScale > 0 ? ForcedScale : Wanted, G.BufferWidth,
                                  G.BufferHeight);
  return G;
}
