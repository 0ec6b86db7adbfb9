#include "platform/win32/gdi_canvas.h"

#include "display/pictures.h"
#include "platform/win32/forms.h"
#include "ui/pixel_order.h"

// A COLORREF is 0x00BBGGRR: the bytes R, G, B in memory order, with no alpha.
static COLORREF ColorRef(TColor C) { return InPixelOrder(C, TPixelOrder::Abgr) & 0xFFFFFFu; }

TGdiCanvas::TGdiCanvas(HWND Window, int32_t Scale)
    : Window(Window), Dc(GetDC(Window)), Scale(std::clamp(Scale, 1, MaxPixelScale)) {
  SelectObject(Dc, GetStockObject(DC_PEN));
  SelectObject(Dc, GetStockObject(NULL_BRUSH));  // Arc draws no fill
  SetDCPenColor(Dc, Pen);
  // Enlarged copies repeat each source pixel, never blend neighbours: crisp blocks.
  SetStretchBltMode(Dc, COLORONCOLOR);
  for (int i = 0; i < 4; i++) {
    TBitmap &B = Bitmaps[i];
    B.Picture = SaverPictures[i];
    B.Dc = CreateCompatibleDC(Dc);
    B.Bitmap = MakeBitmap(*SaverPictures[i], Dc);
    B.Old = static_cast<HBITMAP>(SelectObject(B.Dc, B.Bitmap));
  }
}

TGdiCanvas::~TGdiCanvas() {
  for (TBitmap &B : Bitmaps) {
    SelectObject(B.Dc, B.Old);
    DeleteObject(B.Bitmap);
    DeleteDC(B.Dc);
  }
  ReleaseDC(Window, Dc);
}

HDC TGdiCanvas::SourceDc(const TPicture &Picture) {
  for (TBitmap &B : Bitmaps)
    if (B.Picture == &Picture) return B.Dc;
  return nullptr;
}

void TGdiCanvas::CopyRect(const TRect &D, const TImage &Source, const TRect &S) {
  if (HDC From = SourceDc(Source.Picture))
    StretchBlt(Dc, D.Left, D.Top, D.Right - D.Left, D.Bottom - D.Top, From, S.Left, S.Top,
               S.Right - S.Left, S.Bottom - S.Top, SRCCOPY);
}

void TGdiCanvas::FillRect(const TRect &R) {
  const RECT Rect{R.Left, R.Top, R.Right, R.Bottom};
  ::FillRect(Dc, &Rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void TGdiCanvas::FillPenRects(const TRect *Rects, int32_t Count) {
  // The DC brush, not the selected one (null, for Arc); a repaint may have changed its
  // colour since the last call.
  SetDCBrushColor(Dc, Pen);
  HBRUSH Brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  for (int32_t i = 0; i < Count; i++) {
    const RECT Rect{Rects[i].Left, Rects[i].Top, Rects[i].Right, Rects[i].Bottom};
    ::FillRect(Dc, &Rect, Brush);
  }
}

void TGdiCanvas::SetPenColor(TColor C) {
  Pen = ColorRef(C);
  SetDCPenColor(Dc, Pen);
}

void TGdiCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                     int32_t X4, int32_t Y4) {
  ::Arc(Dc, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

// Markers are painted by the window: a change makes their old and new places repaint.
TShapeRects TGdiCanvas::Rects(const TShape &Shape) const {
  RECT Client;
  GetClientRect(Window, &Client);
  return ShapeRects(Shape, Scale, Client.right, Client.bottom);
}

void TGdiCanvas::Invalidate(const TShape &Shape) {
  const TRect R = Rects(Shape).Outline;
  const RECT Rect{R.Left, R.Top, R.Right, R.Bottom};
  InvalidateRect(Window, &Rect, FALSE);
}
void TGdiCanvas::ShapeMoved(const TShape &Shape) { Invalidate(Shape); }
void TGdiCanvas::ShapeShown(const TShape &Shape) { Invalidate(Shape); }

void TGdiCanvas::Paint(HDC To, const TShape *const *Shapes, int Count) {
  // The strip beyond the field is black too; the markers stay inside the field.
  RECT Client;
  GetClientRect(Window, &Client);
  ::FillRect(To, &Client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The DC brush takes each colour in turn: no brush is made per repaint.
  HBRUSH Brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  for (int i = 0; i < Count; i++) {
    const TShape &S = *Shapes[i];
    if (!S.Visible) continue;
    const TShapeRects R = Rects(S);
    const RECT Outer{R.Outline.Left, R.Outline.Top, R.Outline.Right, R.Outline.Bottom};
    const RECT Inner{R.Inside.Left, R.Inside.Top, R.Inside.Right, R.Inside.Bottom};
    SetDCBrushColor(To, ColorRef(S.PenColor));
    ::FillRect(To, &Outer, Brush);
    SetDCBrushColor(To, ColorRef(S.BrushColor));
    ::FillRect(To, &Inner, Brush);
  }
}
