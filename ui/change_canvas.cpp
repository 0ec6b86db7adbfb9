#include "ui/change_canvas.h"

#include <algorithm>

namespace {

int64_t Area(const TRect &R) { return int64_t{R.Right - R.Left} * (R.Bottom - R.Top); }

}  // namespace

TChangeCanvas::TChangeCanvas(int64_t CallCost, int32_t MergeWindow, TRasterCanvas *Raster)
    : TForwardingCanvas(Raster), FCallCost(CallCost), FMergeWindow(MergeWindow), FRaster(Raster) {
  if (FRaster) TakeAll();
}

void TChangeCanvas::SetRaster(TRasterCanvas &Raster) {
  FRaster = &Raster;
  SetFirst(&Raster);
  FRaster->SetPenColor(FPen);
  TakeAll();
}

void TChangeCanvas::Repaint(const TShape *const *Shapes, int Count) {
  if (!FRaster) return;
  FRaster->Repaint(Shapes, Count);
  TakeAll();
}

void TChangeCanvas::TakeAll() {
  FCount = 0;
  if (FRaster) Mark(0, 0, FRaster->Width(), FRaster->Height());
}

int64_t TChangeCanvas::CopyCost(const TRect &R) const { return FCallCost + Area(R); }

// Merges New into one of the last few of List's Count rectangles where their box is no
// dearer than both; false when it is dearer for each. Every drawing call comes here: New
// is a copy, which the compiler keeps in registers.
[[gnu::always_inline]] inline bool TChangeCanvas::MergeIntoRecent(TRect *List, int32_t Count,
                                                                  const TRect New) const {
  for (int32_t I = Count - 1; I >= 0 && I >= Count - FMergeWindow; --I) {
    const TRect Both = BoundingBox(List[I], New);
    if (CopyCost(Both) <= CopyCost(List[I]) + CopyCost(New)) {
      List[I] = Both;
      return true;
    }
  }
  return false;
}

void TChangeCanvas::Mark(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom) {
  if (!FRaster) return;
  Left = std::max<int64_t>(Left, 0);
  Top = std::max<int64_t>(Top, 0);
  Right = std::min<int64_t>(Right, FRaster->Width());
  Bottom = std::min<int64_t>(Bottom, FRaster->Height());
  if (Left >= Right || Top >= Bottom) return;
  const TRect New{int32_t(Left), int32_t(Top), int32_t(Right), int32_t(Bottom)};
  FTouched += Area(New);
  ++FMarks;
  if (MergeIntoRecent(FRects, FCount, New)) return;
  if (FCount == MaxRects) {  // rare: the last one grows instead
    FRects[FCount - 1] = BoundingBox(FRects[FCount - 1], New);
    return;
  }
  FRects[FCount++] = New;
}

int32_t TChangeCanvas::Take(TRect *Out) {
  // From the top down, each merged into one of the last few when that is cheaper.
  std::sort(FRects, FRects + FCount, [](const TRect &A, const TRect &B) { return A.Top < B.Top; });
  int32_t Merged = 0;
  for (int32_t I = 0; I < FCount; ++I)
    if (!MergeIntoRecent(Out, Merged, FRects[I])) Out[Merged++] = FRects[I];
  FCount = 0;
  LastTouched = FTouched;
  LastMarks = FMarks;
  FTouched = FMarks = 0;
  return Merged;
}

void TChangeCanvas::CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) {
  TForwardingCanvas::CopyRect(Dest, Source, SourceRect);
  Mark(Dest);
}

void TChangeCanvas::FillRect(const TRect &Rect) {
  TForwardingCanvas::FillRect(Rect);
  Mark(Rect);
}

void TChangeCanvas::FillPenRects(const TRect *Rects, int32_t Count) {
  TForwardingCanvas::FillPenRects(Rects, Count);
  for (int32_t I = 0; I < Count; ++I) Mark(Rects[I]);
}

void TChangeCanvas::SetPenColor(TColor Color) {
  if (Color != FPen) PenChanging(FPen, Color);
  FPen = Color;
  TForwardingCanvas::SetPenColor(Color);
}

void TChangeCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                        int32_t X4, int32_t Y4) {
  TForwardingCanvas::Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Mark(std::min(X1, X2), std::min(Y1, Y2), int64_t{std::max(X1, X2)} + 1,
       int64_t{std::max(Y1, Y2)} + 1);
}
