#include "platform/wayland/wayland_geometry.h"

#include "ui/pixel_scale.h"

TSurfaceGeometry SurfaceGeometry(int32_t LogicalWidth, int32_t LogicalHeight, int32_t OutputScale,
                                 int32_t Preferred120, int32_t ForcedScale) {
  TSurfaceGeometry G;
  if (LogicalWidth <= 0 || LogicalHeight <= 0) return G;
  const bool Fractional = Preferred120 > 0;
  const int32_t Scale =
      OutputScale < 1 ? 1 : OutputScale > MaxPixelScale ? MaxPixelScale : OutputScale;
  // A fractionally scaled side: halves round up, as compositors round it.
  const auto Device = [&](int32_t Side) {
    return Fractional ? (int64_t{Side} * Preferred120 + FractionalDenominator / 2) /
                            FractionalDenominator
                      : int64_t{Side} * Scale;
  };
  const int64_t Width = Device(LogicalWidth), Height = Device(LogicalHeight);
  if (Width < 1 || Height < 1 || Width > MaxBufferSide || Height > MaxBufferSide) return {};
  G.BufferWidth = int32_t(Width);
  G.BufferHeight = int32_t(Height);
  G.Viewport = Fractional;
  G.BufferScale = Fractional ? 1 : Scale;
  const int32_t Wanted =
      Fractional ? PixelScaleForDpi(96.0 * Preferred120 / FractionalDenominator) : Scale;
  G.PixelScale = WindowPixelScale(ForcedScale > 0 ? ForcedScale : Wanted, G.BufferWidth,
                                  G.BufferHeight);
  return G;
}
