// How a platform keeps a pixel in a uint32_t, and the palette's colours in that order: the
// one home of the byte shuffles the canvases, the icons and the page need.
#pragma once

#include <cstdint>

#include "ui/ui.h"

// 0x00RRGGBB (a Windows DIB, an X11 TrueColor image); 0xFFRRGGBB, for a display whose
// pixels keep alpha in the top byte; or 0xFFBBGGRR, which is the bytes R, G, B, 255 of a
// browser's image data on a little-endian machine.
enum class TPixelOrder { Xrgb, Argb, Abgr };

constexpr uint32_t InPixelOrder(TColor Color, TPixelOrder Order) {
  Color &= 0xFFFFFFu;
  if (Order == TPixelOrder::Xrgb) return Color;
  if (Order == TPixelOrder::Argb) return 0xFF000000u | Color;
  return 0xFF000000u | (Color & 0xFFu) << 16 | (Color & 0xFF00u) | Color >> 16;
}

// Picture's pixel I (0 .. Width * Height - 1) in Order; indices above 15 wrap to 0..15.
constexpr uint32_t PicturePixel(const TPicture &Picture, int64_t I, TPixelOrder Order) {
  return InPixelOrder(Palette16[Picture.Pixels[I] & 15], Order);
}
