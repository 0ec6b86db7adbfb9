// A canvas that draws into a 32-bit pixel buffer of its own, for the headless simulator
// and the tests. It behaves as the window canvas does: everything is clipped to the
// field, copies are opaque, fills are black, and the launcher markers appear only when
// the field is repainted.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ui/pixel_order.h"
#include "ui/ui.h"

// The longest side of a field the simulator and the page draw: a browser's canvas can be
// no larger.
constexpr int32_t MaxRasterSide = 16384;

class TRasterCanvas : public TCanvas {
 public:
  // An all-black field of real pixels, drawn at the pixel Scale (1 to MaxPixelScale):
  // markers are painted at it. A negative size counts as 0; if the buffer cannot be had
  // the canvas is 0 x 0 (Width() tells).
  TRasterCanvas(int32_t Width, int32_t Height, int32_t Scale = 1,
                TPixelOrder Order = TPixelOrder::Xrgb);
  // The same on Width x Height pixels of Memory, which the caller owns (memory a display
  // reads from, say) and keeps for the canvas's life; the canvas clears it to black.
  TRasterCanvas(uint32_t *Memory, int32_t Width, int32_t Height, int32_t Scale, TPixelOrder Order);

  // Makes 32-bit copies of Pictures widened by the scale, so that a copy from one of them
  // enlarged by the scale is a row of memcpy: drawing a tick's sprites is most of a tick.
  // Other copies go through the palette, a block at a time, to the same pixels. With the
  // field, the only place the canvas allocates; a picture that cannot be had is left out.
  void Prepare(std::span<const TPicture *const> Pictures);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Scale() const { return FScale; }
  // Width() * Height() pixels in the canvas's pixel order, row-major; null for an empty
  // field.
  const uint32_t *Pixels() const { return FPixels.get(); }
  // The pixel at (X, Y), or 0 outside the field.
  uint32_t Pixel(int32_t X, int32_t Y) const;
  // The pen's colour in the canvas's pixel order.
  uint32_t PenColor() const { return FPen; }

  // Repaints as a window system does: all black, then each visible shape in order (a
  // one-pixel outline in its PenColor around the inside in its BrushColor), its pixels
  // blocks of the canvas's scale. Null entries are skipped.
  void Repaint(const TShape *const *Shapes, int Count);

  // Copies the overlap of SourceRect with the picture; destination pixels whose source
  // lies outside the picture keep their colour. Dest k times SourceRect's size both
  // ways enlarges each source pixel to a k x k block; rectangles that differ otherwise
  // copy their common top-left part. Palette indices above 15 wrap to 0..15.
  void CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) override;
  void FillRect(const TRect &Rect) override;
  void FillPenRects(const TRect *Rects, int32_t Count) override;
  void SetPenColor(TColor Color) override;
  // The ellipse passes through the pixel centres of columns X1 and X2 and rows Y1 and
  // Y2 (both inclusive), centred on ((X1 + X2) / 2, (Y1 + Y2) / 2), which may fall
  // between pixels. So Arc(gx - r, gy - r, gx + r, gy + r, ...) is the circle of radius
  // r about (gx, gy). Both end rays are inclusive; equal rays draw the whole ellipse; a
  // ray point on the centre counts as a ray to the right. A rectangle of no extent draws
  // the one pixel (X1, Y1). A rectangle more than 32768 pixels across draws nothing.
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4) override;
  // Markers show on Repaint, as on a window that paints its own child shapes.
  void ShapeMoved(const TShape &) override {}
  void ShapeShown(const TShape &) override {}

 private:
  void Fill(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, uint32_t Color);
  void Plot(int64_t X, int64_t Y) {
    if (X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) FPixels[Y * FWidth + X] = FPen;
  }

  uint32_t Native(TColor Color) const;

  struct TFreePixels {
    bool Owned;  // false: the caller's memory
    void operator()(uint32_t *Pixels) const;
  };

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FScale = 1;
  TPixelOrder FOrder;
  uint32_t FBlack;
  std::unique_ptr<uint32_t[], TFreePixels> FPixels;
  uint32_t FPalette[16];  // Palette16 in the canvas's pixel order
  struct TConverted {
    const TPicture *Picture;
    std::unique_ptr<uint32_t[]> Pixels;  // one row a picture row, widened by the scale
  };
  std::vector<TConverted> FConverted;
  uint32_t FPen;
};
