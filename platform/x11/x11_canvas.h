// The saver window's canvas on X11: every operation is one request of the X server's
// own (XCopyArea from pixmaps of the pictures, XFillRectangle, XDrawArc) through one GC.
// Nothing is allocated after construction but on a change of scale, so a battle tick
// allocates nothing here.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "ui/ui.h"

class TX11Canvas : public TCanvas {
 public:
  // Draws on Target, a window or pixmap of the given visual and depth. Makes the GC
  // and a pixmap of each of the saver's four pictures; on a visual it cannot draw on,
  // or when the server refuses, Error() says why and the canvas must not be used.
  // Errors of the server arrive asynchronously: the caller syncs after construction.
  TX11Canvas(Display *Dpy, Drawable Target, Visual *Vis, int Depth);
  ~TX11Canvas() override;
  TX11Canvas(const TX11Canvas &) = delete;
  TX11Canvas &operator=(const TX11Canvas &) = delete;

  const std::string &Error() const { return FError; }

  // The client area that everything is clipped to, in real pixels.
  void SetClientSize(int32_t Width, int32_t Height);

  // The pixel scale of the window (1 .. MaxPixelScale, clamped): enlarged copies at this
  // scale come from pictures enlarged once, here (X cannot scale a copy), and markers
  // are painted at it. Makes the enlarged pictures when the scale changes, so call it
  // on a new window size, never in a tick. Returns false, keeping the scale it had,
  // when they cannot be made.
  bool SetScale(int32_t Scale);
  int32_t Scale() const { return FScale; }

  // Repaints Area (real pixels) as a window system does: black, then each visible shape
  // in order (an outline in its PenColor around the inside in its BrushColor, as
  // ShapeRects gives them at the scale), nothing outside Area. Null entries are skipped.
  void Repaint(const TRect &Area, const TShape *const *Shapes, int Count);
  // Whether a shape moved or was shown or hidden since the last call: its window then
  // owes a repaint.
  bool TakeShapesChanged();

  // The visual's pixel value of a colour (opaque where the visual has alpha bits).
  unsigned long PixelOf(TColor Color) const;

  // Copies from the saver's four pictures (ResPicture, Scad1..3Picture); any other
  // picture has no pixmap and draws nothing. Dest may be SourceRect's size or Scale()
  // times it; a copy enlarged by any other ratio draws nothing, as there is no pixmap
  // for it either.
  void CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) override;
  void FillRect(const TRect &Rect) override;
  void FillPenRects(const TRect *Rects, int32_t Count) override;
  void SetPenColor(TColor Color) override;
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4) override;
  void ShapeMoved(const TShape &) override { FShapesChanged = true; }
  void ShapeShown(const TShape &) override { FShapesChanged = true; }

 private:
  void Fill(const TRect &Rect, unsigned long Pixel);
  // A pixmap of Picture with each pixel a Scale x Scale block; 0 with Error set when
  // it cannot be made.
  Pixmap MakePixmap(const TPicture &Picture, int32_t Scale, std::string &Error);

  Display *FDisplay;
  Drawable FTarget;
  Visual *FVisual = nullptr;
  int FDepth = 0;
  int32_t FScale = 1;
  GC FGC = nullptr;
  std::string FError;
  int32_t FWidth = 0, FHeight = 0;
  unsigned long FRedMask = 0, FGreenMask = 0, FBlueMask = 0, FAlphaBits = 0;
  unsigned long FBlack = 0, FPen = 0;
  struct TPixmapPicture {
    const TPicture *Picture = nullptr;
    Pixmap Pixels = 0;  // as it is
    Pixmap Scaled = 0;  // enlarged FScale times; 0 at scale 1
  };
  TPixmapPicture FPictures[4];
  bool FShapesChanged = false;
};
