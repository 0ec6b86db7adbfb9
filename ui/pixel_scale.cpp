#include "ui/pixel_scale.h"

#include <algorithm>
#include <cmath>

int32_t PixelScaleForDpi(double Dpi) {
  if (!(Dpi > 0)) return 1;  // also NaN
  // Dpi / 96 = n + 1/2 rounds down to n: the smallest whole number not below the ratio
  // less a half.
  const double Nearest = std::ceil(Dpi / 96 - 0.5);
  return Nearest >= MaxPixelScale ? MaxPixelScale : std::max(1, static_cast<int32_t>(Nearest));
}

int32_t WindowPixelScale(int32_t Wanted, int32_t Width, int32_t Height) {
  return std::max(1, std::min({std::clamp(Wanted, 1, MaxPixelScale), Width, Height}));
}
