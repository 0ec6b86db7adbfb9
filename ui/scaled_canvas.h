// The battle at a pixel scale: each logical pixel of the field is drawn as a Scale x Scale
// block of real pixels, so that a high-density screen shows the battle at the size and
// pace of a 96-dpi one, and sharp. The battle and its drawing work in logical pixels on
// a field of the client size divided by Scale; this canvas, put between them and the
// window's own canvas, maps every call into real pixels. No platform header.
#pragma once

#include <cstdint>

#include "ui/pixel_scale.h"
#include "ui/ui.h"

// R in real pixels at Scale, each edge clamped to the int32 range.
TRect ScaleRect(const TRect &R, int32_t Scale);

// A marker as a window of ClientWidth x ClientHeight real pixels paints it at Scale: the
// outline's rectangle, filled in the shape's PenColor, then the inside's, filled in its
// BrushColor, in real pixels and clipped to the field (the client area over the scale).
struct TShapeRects {
  TRect Outline, Inside;
};
TShapeRects ShapeRects(const TShape &Shape, int32_t Scale, int32_t ClientWidth,
                       int32_t ClientHeight);

class TScaledCanvas : public TCanvas {
 public:
  // Draws on Real, the window's canvas, whose coordinates are real pixels.
  TScaledCanvas(TCanvas &Real, int32_t Scale) : FReal(Real) { SetScale(Scale); }

  int32_t Scale() const { return FScale; }
  // Clamped to 1 .. MaxPixelScale. At 1 every call reaches the real canvas unchanged.
  void SetScale(int32_t Scale);
  // The battle's field, in its own pixels. At a scale above 1 nothing is drawn past it,
  // as a window of the field's size would clip: the real window may be up to Scale - 1
  // pixels wider and taller. Unbounded until set.
  void SetField(int32_t Width, int32_t Height);

  // Dest grows by the scale, SourceRect stays: the real canvas enlarges the copy.
  void CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) override;
  void FillRect(const TRect &Rect) override;
  void FillPenRects(const TRect *Rects, int32_t Count) override;
  void SetPenColor(TColor Color) override;
  // At a scale above 1, the pixels of the arc on the logical field, each filled as a
  // block in the pen colour: the arc of the field blown up, whatever the real canvas's
  // own arcs look like.
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4) override;
  void ShapeMoved(const TShape &Shape) override { FReal.ShapeMoved(Shape); }
  void ShapeShown(const TShape &Shape) override { FReal.ShapeShown(Shape); }

 private:
  void AddBlock(int64_t X, int64_t Y);
  void FlushBlocks();
  // R clipped to the field and scaled; false when nothing of it is left.
  bool ToReal(const TRect &R, TRect &Real) const;

  TCanvas &FReal;
  int32_t FScale = 1;
  int32_t FFieldWidth = INT32_MAX, FFieldHeight = INT32_MAX;
  // Arc pixels go to the real canvas in batches of blocks: one call per batch.
  static constexpr int32_t BlockBatch = 256;
  TRect FBlocks[BlockBatch]{};
  int32_t FBlockCount = 0;
};
