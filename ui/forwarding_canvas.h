// A canvas that hands every call on, unchanged, to one canvas or two: one that watches or
// adds to the drawing (a tracer, a change tracker, a recorder, a test's twin) derives from
// it and overrides only what it adds, calling the base to hand the call on.
#pragma once

#include "ui/ui.h"

class TForwardingCanvas : public TCanvas {
 public:
  // Either may be null: a call is handed to those given, in that order.
  explicit TForwardingCanvas(TCanvas *First = nullptr, TCanvas *Second = nullptr)
      : FFirst(First), FSecond(Second) {}

  void CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) override {
    if (FFirst) FFirst->CopyRect(Dest, Source, SourceRect);
    if (FSecond) FSecond->CopyRect(Dest, Source, SourceRect);
  }
  void FillRect(const TRect &Rect) override {
    if (FFirst) FFirst->FillRect(Rect);
    if (FSecond) FSecond->FillRect(Rect);
  }
  void FillPenRects(const TRect *Rects, int32_t Count) override {
    if (FFirst) FFirst->FillPenRects(Rects, Count);
    if (FSecond) FSecond->FillPenRects(Rects, Count);
  }
  void SetPenColor(TColor Color) override {
    if (FFirst) FFirst->SetPenColor(Color);
    if (FSecond) FSecond->SetPenColor(Color);
  }
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4) override {
    if (FFirst) FFirst->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    if (FSecond) FSecond->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  }
  void ShapeMoved(const TShape &Shape) override {
    if (FFirst) FFirst->ShapeMoved(Shape);
    if (FSecond) FSecond->ShapeMoved(Shape);
  }
  void ShapeShown(const TShape &Shape) override {
    if (FFirst) FFirst->ShapeShown(Shape);
    if (FSecond) FSecond->ShapeShown(Shape);
  }

 protected:
  void SetFirst(TCanvas *First) { FFirst = First; }

 private:
  TCanvas *FFirst;
  TCanvas *FSecond;
};
