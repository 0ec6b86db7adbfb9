// The pixel scale: how many real pixels a side each logical pixel of the battle takes, so
// that a high-density screen shows the battle at the size and pace of a 96-dpi one.
#pragma once

#include <cstdint>

constexpr int32_t MaxPixelScale = 8;

// The scale for a screen of Dpi pixels per inch: the nearest whole number to Dpi / 96,
// halves rounding down, from 1 to MaxPixelScale. A Dpi that is not a positive number
// gives 1.
int32_t PixelScaleForDpi(double Dpi);

// The scale a window of Width x Height is drawn at when Wanted is asked for: Wanted
// (clamped to 1 .. MaxPixelScale), but never more than either side, so that the battle's
// field keeps at least one pixel each way.
int32_t WindowPixelScale(int32_t Wanted, int32_t Width, int32_t Height);
