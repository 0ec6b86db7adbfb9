#include "ui/scaled_canvas.h"

#include <algorithm>
#include <cmath>

#include "ui/arc_pixels.h"

static int32_t Clamp32(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

static TRect ScaleEdges(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, int32_t Scale) {
  return {Clamp32(Left * Scale), Clamp32(Top * Scale), Clamp32(Right * Scale),
          Clamp32(Bottom * Scale)};
}

TRect ScaleRect(const TRect &R, int32_t Scale) {
  return ScaleEdges(R.Left, R.Top, R.Right, R.Bottom, Scale);
}

// The edges of a logical rectangle clipped to the field and scaled.
static TRect ClippedEdges(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom,
                          int64_t FieldWidth, int64_t FieldHeight, int32_t Scale) {
  return ScaleEdges(std::max<int64_t>(Left, 0), std::max<int64_t>(Top, 0),
                    std::min(Right, FieldWidth), std::min(Bottom, FieldHeight), Scale);
}

TShapeRects ShapeRects(const TShape &S, int32_t Scale, int32_t ClientWidth, int32_t ClientHeight) {
  Scale = std::clamp(Scale, 1, MaxPixelScale);
  const int64_t W = ClientWidth / Scale, H = ClientHeight / Scale;
  const int64_t L = S.Left, T = S.Top, R = L + S.Width, B = T + S.Height;
  return {ClippedEdges(L, T, R, B, W, H, Scale),
          ClippedEdges(L + 1, T + 1, R - 1, B - 1, W, H, Scale)};
}

void TScaledCanvas::SetScale(int32_t Scale) { FScale = std::clamp(Scale, 1, MaxPixelScale); }

void TScaledCanvas::SetField(int32_t Width, int32_t Height) {
  FFieldWidth = std::max(Width, 0);
  FFieldHeight = std::max(Height, 0);
}

bool TScaledCanvas::ToReal(const TRect &R, TRect &Real) const {
  Real = ClippedEdges(R.Left, R.Top, R.Right, R.Bottom, FFieldWidth, FFieldHeight, FScale);
  return Real.Left < Real.Right && Real.Top < Real.Bottom;
}

void TScaledCanvas::CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) {
  if (FScale == 1) {
    FReal.CopyRect(Dest, Source, SourceRect);
    return;
  }
  // The source loses what the destination loses at the field's edges (the battle's
  // copies have rectangles of one size).
  TRect Real;
  if (!ToReal(Dest, Real)) return;
  const TRect From{SourceRect.Left + (Real.Left / FScale - Dest.Left),
                   SourceRect.Top + (Real.Top / FScale - Dest.Top),
                   SourceRect.Right - (Dest.Right - Real.Right / FScale),
                   SourceRect.Bottom - (Dest.Bottom - Real.Bottom / FScale)};
  FReal.CopyRect(Real, Source, From);
}

void TScaledCanvas::FillRect(const TRect &Rect) {
  if (FScale == 1) {
    FReal.FillRect(Rect);
    return;
  }
  TRect Real;
  if (ToReal(Rect, Real)) FReal.FillRect(Real);
}

void TScaledCanvas::FillPenRects(const TRect *Rects, int32_t Count) {
  if (FScale == 1) {
    FReal.FillPenRects(Rects, Count);
    return;
  }
  for (int32_t I = 0; I < Count; ++I) {
    if (FBlockCount == BlockBatch) FlushBlocks();
    if (ToReal(Rects[I], FBlocks[FBlockCount])) ++FBlockCount;
  }
  FlushBlocks();
}

void TScaledCanvas::SetPenColor(TColor Color) { FReal.SetPenColor(Color); }

void TScaledCanvas::AddBlock(int64_t X, int64_t Y) {
  if (X < 0 || Y < 0 || X >= FFieldWidth || Y >= FFieldHeight) return;
  if (FBlockCount == BlockBatch) FlushBlocks();
  FBlocks[FBlockCount++] = ScaleEdges(X, Y, X + 1, Y + 1, FScale);
}

void TScaledCanvas::FlushBlocks() {
  if (FBlockCount > 0) FReal.FillPenRects(FBlocks, FBlockCount);
  FBlockCount = 0;
}

void TScaledCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                        int32_t X4, int32_t Y4) {
  if (FScale == 1) {
    FReal.Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    return;
  }
  ForEachArcPixel(X1, Y1, X2, Y2, X3, Y3, X4, Y4,
                  [this](int64_t X, int64_t Y) { AddBlock(X, Y); });
  FlushBlocks();
}
