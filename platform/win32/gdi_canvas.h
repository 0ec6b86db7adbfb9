// The GDI canvas: the saver window's drawing surface on Win32.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "ui/scaled_canvas.h"
#include "ui/ui.h"

// The canvas of a window, drawing straight on its (class-owned) device context, in real
// pixels. Markers, which the window paints, are laid out in the battle's logical pixels
// and painted Scale times as large, within the field (ShapeRects).
class TGdiCanvas : public TCanvas {
 public:
  explicit TGdiCanvas(HWND Window, int32_t Scale = 1);
  ~TGdiCanvas() override;
  // The scale the markers are painted at: the window's new one after a move.
  void SetScale(int32_t NewScale) { Scale = std::clamp(NewScale, 1, MaxPixelScale); }
  void CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) override;
  void FillRect(const TRect &Rect) override;
  void FillPenRects(const TRect *Rects, int32_t Count) override;
  void SetPenColor(TColor Color) override;
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4) override;
  void ShapeMoved(const TShape &Shape) override;
  void ShapeShown(const TShape &Shape) override;
  // A window repaint: black, then the visible shapes.
  void Paint(HDC Dc, const TShape *const *Shapes, int Count);

 private:
  HWND Window;
  HDC Dc;
  int32_t Scale;
  COLORREF Pen = RGB(0, 0, 0);
  struct TBitmap {
    const TPicture *Picture;
    HDC Dc;
    HBITMAP Bitmap, Old;
  };
  TBitmap Bitmaps[4] = {};
  HDC SourceDc(const TPicture &Picture);
  TShapeRects Rects(const TShape &Shape) const;
  void Invalidate(const TShape &Shape);
};
