/*
 * Keeps the battle's field as a block of 32-bit pixels in a chosen platform order and draws on it
 * in software. Colours are turned into that order once, in the constructors, SetPenColor and
 * Prepare, so the drawing loops only store words. Prepare is meant to run before drawing: pictures
 * converted there, already widened by the scale, let CopyRect copy whole rows, while any other
 * picture is looked up in the palette pixel by pixel. A scaled copy writes the first row of each
 * block and repeats it with memcpy for the rest of the block.
 */
#include "ui/raster_canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "ui/arc_pixels.h"
#include "ui/pixel_memory.h"
#include "ui/scaled_canvas.h"

// Owns its memory, as the deleter's flag is true. A size that is not positive, or too many bytes
// for size_t, leaves the canvas without pixels, as does a failed allocation. AllocatePixels gives
// zeros, so the fill is needed only where black is not 0, as in the Argb and Abgr orders, which
// set the top byte.
TRasterCanvas::TRasterCanvas(int32_t Width, int32_t Height, int32_t Scale, TPixelOrder Order)
    : FScale(std::clamp(Scale, 1, MaxPixelScale)), FOrder(Order), FPixels(nullptr, {true}) {
  FBlack = FPen = Native(clBlack);
  for (int I = 0; I < 16; ++I) FPalette[I] = Native(Palette16[I]);
  const int64_t Count = int64_t{std::max(Width, 0)} * std::max(Height, 0);
  if (Count <= 0 || static_cast<uint64_t>(Count) > SIZE_MAX / sizeof(uint32_t)) return;
  FPixels.reset(AllocatePixels(static_cast<size_t>(Count)));
  if (FPixels) {
    FWidth = Width;
    FHeight = Height;
    if (FBlack != 0) Fill(0, 0, FWidth, FHeight, FBlack);
  }
}

// Draws on the caller's memory, which the deleter's false flag leaves for the caller to free. Its
// contents are unknown, so it is always cleared to black.
TRasterCanvas::TRasterCanvas(uint32_t *Memory, int32_t Width, int32_t Height, int32_t Scale,
                             TPixelOrder Order)
    : FScale(std::clamp(Scale, 1, MaxPixelScale)), FOrder(Order), FPixels(nullptr, {false}) {
  FBlack = FPen = Native(clBlack);
  for (int I = 0; I < 16; ++I) FPalette[I] = Native(Palette16[I]);
  if (!Memory || Width <= 0 || Height <= 0) return;
  FPixels.reset(Memory);
  FWidth = Width;
  FHeight = Height;
  Fill(0, 0, FWidth, FHeight, FBlack);
}

void TRasterCanvas::Prepare(std::span<const TPicture *const> Pictures) {
  FConverted.clear();
  FConverted.reserve(Pictures.size());
  for (const TPicture *Pic : Pictures) {
    if (!Pic || !Pic->Pixels || Pic->Width <= 0 || Pic->Height <= 0) continue;
    // Only the columns are widened: each source pixel becomes FScale pixels in a row, so a 10 x 4
    // picture at scale 3 is stored as 30 x 4, and CopyRect repeats the rows. A picture skipped
    // here, for a bad size or for lack of memory, is later drawn through the palette instead.
    const size_t W = size_t(Pic->Width) * FScale, H = size_t(Pic->Height);
    std::unique_ptr<uint32_t[]> Pixels(new (std::nothrow) uint32_t[W * H]);
    if (!Pixels) continue;
    for (size_t Y = 0; Y < H; ++Y)
      for (size_t X = 0; X < W; ++X)
        Pixels[Y * W + X] = FPalette[Pic->Pixels[Y * Pic->Width + X / FScale] & 15];
    FConverted.push_back({Pic, std::move(Pixels)});
  }
}

void TRasterCanvas::TFreePixels::operator()(uint32_t *Pixels) const {
  if (Owned) FreePixels(Pixels);
}

uint32_t TRasterCanvas::Native(TColor Color) const { return InPixelOrder(Color, FOrder); }

uint32_t TRasterCanvas::Pixel(int32_t X, int32_t Y) const {
  // A point outside the field reads as 0 and does not fail.
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  return FPixels[int64_t{Y} * FWidth + X];
}

void TRasterCanvas::Fill(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, uint32_t Color) {
  Left = std::max<int64_t>(Left, 0);
  Top = std::max<int64_t>(Top, 0);
  Right = std::min<int64_t>(Right, FWidth);
  Bottom = std::min<int64_t>(Bottom, FHeight);
  if (Left >= Right || Top >= Bottom) return;
  for (int64_t Y = Top; Y < Bottom; ++Y) {
    uint32_t *Row = FPixels.get() + Y * FWidth;
    // Black is every erase and clear; memset is several times faster than a loop here.
    if (Color == 0)
      std::memset(Row + Left, 0, static_cast<size_t>(Right - Left) * sizeof(uint32_t));
    else
      std::fill(Row + Left, Row + Right, Color);
  }
}

void TRasterCanvas::Repaint(const TShape *const *Shapes, int Count) {
  Fill(0, 0, FWidth, FHeight, FBlack);
  if (!Shapes) return;
  for (int I = 0; I < Count; ++I) {
    const TShape *S = Shapes[I];
    // The outline is filled first and the inside after it, so the inside paints over the outline
    // wherever the two overlap.
    if (!S || !S->Visible || S->Width <= 0 || S->Height <= 0) continue;
    const TShapeRects R = ShapeRects(*S, FScale, FWidth, FHeight);
    Fill(R.Outline.Left, R.Outline.Top, R.Outline.Right, R.Outline.Bottom, Native(S->PenColor));
    Fill(R.Inside.Left, R.Inside.Top, R.Inside.Right, R.Inside.Bottom, Native(S->BrushColor));
  }
}

void TRasterCanvas::CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) {
  const TPicture &Pic = Source.Picture;
  if (!Pic.Pixels || Pic.Width <= 0 || Pic.Height <= 0 || !FPixels) return;
  const int64_t DW = int64_t{Dest.Right} - Dest.Left, DH = int64_t{Dest.Bottom} - Dest.Top;
  const int64_t SW = int64_t{SourceRect.Right} - SourceRect.Left,
                SH = int64_t{SourceRect.Bottom} - SourceRect.Top;
  int64_t K = 1;
  // K is the whole-number enlargement when the destination is an exact multiple of the source on
  // both sides: a 4 x 3 source into 12 x 9 gives 12 % 4 == 0 and 9 == 12 / 4 * 3, so K = 3. Any
  // other pair copies at K = 1, taking the smaller size each way, with no stretching.
  if (SW > 0 && SH > 0 && DW > SW && DW % SW == 0 && DH == DW / SW * SH) K = DW / SW;
  const int64_t W = K > 1 ? DW : std::min(DW, SW), H = K > 1 ? DH : std::min(DH, SH);
  const int64_t DX = Dest.Left, DY = Dest.Top, SX = SourceRect.Left, SY = SourceRect.Top;
  // Offsets I, J into the destination where both the field and the picture have a
  // pixel; the source pixel of offset I is column SX + I / K.
  const int64_t I0 = std::max({int64_t{0}, -DX, -SX * K});
  const int64_t I1 = std::min({W, FWidth - DX, (Pic.Width - SX) * K});
  // Rows are clipped the same way as columns: with SY = -1 and K = 2, J0 = 2, so the block that
  // would come from the row above the picture is left unwritten.
  const int64_t J0 = std::max({int64_t{0}, -DY, -SY * K});
  const int64_t J1 = std::min({H, FHeight - DY, (Pic.Height - SY) * K});
  if (I0 >= I1 || J0 >= J1) return;
  const int64_t N = I1 - I0;
  // Prepared pictures come ready enlarged by the canvas's scale.
  const uint32_t *Prepared = nullptr;
  // Prepared rows are widened by FScale, so they can be used only when this copy's K is equal to
  // it.
  if (K == FScale)
    for (const TConverted &C : FConverted)
      if (C.Picture == &Pic) Prepared = C.Pixels.get();
  const int64_t PreparedWidth = int64_t{Pic.Width} * K;
  // The check J > J0 makes sure the row being repeated was written by this call, so a clip that
  // starts in the middle of a block computes its first row afresh.
  for (int64_t J = J0; J < J1; ++J) {
    uint32_t *Dst = FPixels.get() + (DY + J) * FWidth + DX + I0;
    // Within a block the rows repeat: the row above, just written, is the same pixels.
    if (J > J0 && J % K != 0) {
      std::memcpy(Dst, Dst - FWidth, size_t(N) * sizeof(uint32_t));
      continue;
    }
    if (Prepared) {
      std::memcpy(Dst, Prepared + (SY + J / K) * PreparedWidth + SX * K + I0,
                  size_t(N) * sizeof(uint32_t));
      continue;
    }
    const uint8_t *Row = Pic.Pixels + (SY + J / K) * Pic.Width + SX;
    for (int64_t I = I0; I < I1;) {
      const uint32_t Colour = FPalette[Row[I / K] & 15];
      // Fills the run of offsets that share one source pixel, up to the next block edge or I1.
      // With K = 3 and I0 = 1, the first run covers offsets 1 and 2 only.
      for (const int64_t End = std::min(I1, (I / K + 1) * K); I < End; ++I) Dst[I - I0] = Colour;
    }
  }
}

void TRasterCanvas::FillRect(const TRect &Rect) {
  // Erases to black, whatever the pen colour is.
  Fill(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, FBlack);
}

void TRasterCanvas::FillPenRects(const TRect *Rects, int32_t Count) {
  // Mostly the small blocks of an arc drawn at a scale: stored pixel by pixel, as a call
  // per row would cost more than the row.
  for (int32_t I = 0; I < Count; ++I) {
    const TRect &R = Rects[I];
    const int32_t Left = std::max(R.Left, 0), Right = std::min(R.Right, FWidth);
    const int32_t Top = std::max(R.Top, 0), Bottom = std::min(R.Bottom, FHeight);
    // Rows wider than 16 go to Fill, which uses std::fill or memset. After clipping, a rectangle
    // with no width or height draws nothing in either branch.
    if (Right - Left > 16) {
      Fill(Left, Top, Right, Bottom, FPen);
      continue;
    }
    for (int32_t Y = Top; Y < Bottom; ++Y) {
      uint32_t *Row = FPixels.get() + int64_t{Y} * FWidth;
      for (int32_t X = Left; X < Right; ++X) Row[X] = FPen;
    }
  }
}

// The colour is converted once here, so each plotted pixel is a plain store.
void TRasterCanvas::SetPenColor(TColor Color) { FPen = Native(Color); }

void TRasterCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                        int32_t X4, int32_t Y4) {
  // Each pixel that ForEachArcPixel yields is passed to Plot. A rectangle more than 32768 pixels
  // across draws nothing.
  ForEachArcPixel(X1, Y1, X2, Y2, X3, Y3, X4, Y4, [this](int64_t X, int64_t Y) { Plot(X, Y); });
}
