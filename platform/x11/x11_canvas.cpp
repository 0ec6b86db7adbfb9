/*
 * Draws the saver onto an X window or pixmap using only requests the server carries out itself.
 * The constructor checks the visual, derives the channel masks and opaque alpha bits that PixelOf
 * packs colours with, creates the one GC and uploads a pixmap of each of the four pictures;
 * SetScale later adds enlarged copies of them. Every drawing call clips through ClipFill, ClipCopy
 * or ArcToX before any request, sets the GC's foreground itself, and leaves the GC unclipped
 * afterwards. The shape notifications only raise a flag, which TakeShapesChanged reads and clears.
 */
#include "platform/x11/x11_canvas.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>

#include "display/pictures.h"
#include "platform/x11/x11_geometry.h"
#include "ui/scaled_canvas.h"

namespace {

// An 8-bit channel value scaled into the bits of Mask.
unsigned long Channel(uint32_t Value, unsigned long Mask) {
  // A zero mask means the visual has no such channel; returning early also keeps countr_zero's
  // full-width result out of the shift.
  if (Mask == 0) return 0;
  const int Shift = std::countr_zero(Mask);
  const unsigned long Max = Mask >> Shift;
  // Rounds to the nearest step of the mask's width. For a 5-bit red mask 0xF800: Shift 11, Max 31,
  // and 255 gives (7905 + 127) / 255 = 31, shifted to 0xF800, while 128 gives 4095 / 255 = 16.
  return ((Value * Max + 127) / 255) << Shift;
}

}  // namespace

TX11Canvas::TX11Canvas(Display *Dpy, Drawable Target, Visual *Vis, int Depth)
    : FDisplay(Dpy), FTarget(Target), FVisual(Vis), FDepth(Depth) {
  // On refusal FGC stays null and FError is set, so SetScale returns false and the destructor
  // frees nothing.
  if (Vis == nullptr || Vis->c_class != TrueColor || Vis->red_mask == 0 || Vis->green_mask == 0 ||
      Vis->blue_mask == 0 || Depth < 8 || Depth > 32) {
    static const char *const Classes[] = {"StaticGray",  "GrayScale", "StaticColor",
                                          "PseudoColor", "TrueColor", "DirectColor"};
    // The index follows Xlib's visual class constants, StaticGray 0 through DirectColor 5.
    const int Class = Vis ? Vis->c_class : -1;
    FError = std::string("the window's visual is ") +
             (Class >= 0 && Class <= 5 ? Classes[Class] : "unknown") + " of depth " +
             std::to_string(Depth) + "; only TrueColor visuals are supported";
    return;
  }
  FRedMask = Vis->red_mask;
  FGreenMask = Vis->green_mask;
  FBlueMask = Vis->blue_mask;
  // A 32-bit visual keeps alpha in the bits no colour uses: make those opaque.
  const unsigned long DepthBits = Depth >= 32 ? 0xFFFFFFFFul : (1ul << Depth) - 1;
  FAlphaBits = DepthBits & ~(FRedMask | FGreenMask | FBlueMask);
  FBlack = PixelOf(clBlack);
  FPen = FBlack;

  XGCValues Values{};
  Values.graphics_exposures = False;  // copies come from pixmaps: nothing to re-expose
  Values.foreground = FBlack;
  // The GC has to exist before the pictures below, because MakePixmap's XPutImage draws through
  // it.
  FGC = XCreateGC(FDisplay, FTarget, GCGraphicsExposures | GCForeground, &Values);

  for (int K = 0; K < 4; ++K) {
    const Pixmap Pix = MakePixmap(*SaverPictures[K], 1, FError);
    // Pictures already made stay in FPictures, and the destructor frees them.
    if (Pix == 0) return;
    FPictures[K] = {SaverPictures[K], Pix, 0};
  }
}

Pixmap TX11Canvas::MakePixmap(const TPicture &Pic, int32_t Scale, std::string &Error) {
  const int W = Pic.Width * Scale, H = Pic.Height * Scale;
  // With no data and 0 bytes per line, Xlib works out bytes_per_line, which sizes the buffer
  // allocated next.
  XImage *Image = XCreateImage(FDisplay, FVisual, unsigned(FDepth), ZPixmap, 0, nullptr,
                               unsigned(W), unsigned(H), 32, 0);
  if (Image == nullptr) {
    Error = "cannot make the pictures' images";
    return 0;
  }
  // XDestroyImage frees the data with free().
  Image->data = static_cast<char *>(std::malloc(size_t(Image->bytes_per_line) * size_t(H)));
  if (Image->data == nullptr) {
    XDestroyImage(Image);
    Error = "not enough memory for the pictures";
    return 0;
  }
  unsigned long Palette[16];
  // The 16 palette pixels are converted once per pixmap rather than once per pixel.
  for (int I = 0; I < 16; ++I) Palette[I] = PixelOf(Palette16[I]);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      XPutPixel(Image, X, Y, Palette[Pic.Pixels[(Y / Scale) * Pic.Width + X / Scale] & 15]);
  const Pixmap Pix = XCreatePixmap(FDisplay, FTarget, unsigned(W), unsigned(H), unsigned(FDepth));
  XPutImage(FDisplay, Pix, FGC, Image, 0, 0, 0, 0, unsigned(W), unsigned(H));
  XDestroyImage(Image);
  return Pix;
}

bool TX11Canvas::SetScale(int32_t Scale) {
  Scale = std::clamp(Scale, 1, MaxPixelScale);
  if (Scale == FScale) return true;
  if (FGC == nullptr) return false;  // a refused canvas
  Pixmap Made[4] = {};
  // All four enlarged pixmaps are made before any old one is freed, so a failure leaves the
  // previous scale intact. At scale 1 Made stays all zero, which clears Scaled.
  if (Scale > 1) {
    std::string Ignored;
    for (int K = 0; K < 4; ++K)
      if ((Made[K] = MakePixmap(*FPictures[K].Picture, Scale, Ignored)) == 0) {
        for (Pixmap P : Made)
          if (P) XFreePixmap(FDisplay, P);
        return false;
      }
  }
  for (int K = 0; K < 4; ++K) {
    if (FPictures[K].Scaled) XFreePixmap(FDisplay, FPictures[K].Scaled);
    FPictures[K].Scaled = Made[K];
  }
  FScale = Scale;
  return true;
}

TX11Canvas::~TX11Canvas() {
  for (const TPixmapPicture &P : FPictures)
    for (Pixmap Pix : {P.Pixels, P.Scaled})
      if (Pix) XFreePixmap(FDisplay, Pix);
  if (FGC) XFreeGC(FDisplay, FGC);
}

void TX11Canvas::SetClientSize(int32_t Width, int32_t Height) {
  FWidth = Width;
  FHeight = Height;
}

unsigned long TX11Canvas::PixelOf(TColor Color) const {
  return Channel((Color >> 16) & 0xFF, FRedMask) | Channel((Color >> 8) & 0xFF, FGreenMask) |
         Channel(Color & 0xFF, FBlueMask) | FAlphaBits;
}

void TX11Canvas::Fill(const TRect &Rect, unsigned long Pixel) {
  XBlit B;
  // Fill sets the foreground on every call because Repaint and FillPenRects leave other pixels in
  // the GC.
  if (!ClipFill(Rect, FWidth, FHeight, B)) return;
  XSetForeground(FDisplay, FGC, Pixel);
  XFillRectangle(FDisplay, FTarget, FGC, B.DstX, B.DstY, unsigned(B.Width), unsigned(B.Height));
}

void TX11Canvas::Repaint(const TRect &Area, const TShape *const *Shapes, int Count) {
  XBlit B;
  if (!ClipFill(Area, FWidth, FHeight, B)) return;
  XRectangle Clip{short(B.DstX), short(B.DstY), (unsigned short)B.Width, (unsigned short)B.Height};
  // The clip keeps outlines and insides from spilling outside Area. The casts to short hold
  // because ClipFill keeps every value within 32767.
  XSetClipRectangles(FDisplay, FGC, 0, 0, &Clip, 1, Unsorted);
  Fill(Area, FBlack);
  for (int I = 0; Shapes && I < Count; ++I) {
    const TShape *S = Shapes[I];
    if (!S || !S->Visible || S->Width <= 0 || S->Height <= 0) continue;
    const TShapeRects R = ShapeRects(*S, FScale, FWidth, FHeight);
    Fill(R.Outline, PixelOf(S->PenColor));
    // The inside is painted over the outline, so only the border keeps the pen colour.
    Fill(R.Inside, PixelOf(S->BrushColor));
  }
  // Clearing the clip matters: without it, later ticks would only draw inside this Area.
  XSetClipMask(FDisplay, FGC, None);
}

bool TX11Canvas::TakeShapesChanged() {
  const bool Changed = FShapesChanged;
  FShapesChanged = false;
  return Changed;
}

void TX11Canvas::CopyRect(const TRect &Dest, const TImage &Source, const TRect &SourceRect) {
  const int64_t K = CopyRatio(Dest, SourceRect);
  // A 16x16 source drawn into 32x32 gives K 2, which draws only when FScale is 2; unequal sizes
  // without an integer ratio give 1 and copy from the unscaled pixmap.
  if (K != 1 && K != FScale) return;
  const TPicture &Pic = Source.Picture;
  for (const TPixmapPicture &P : FPictures) {
    if (P.Picture != &Pic) continue;
    const Pixmap From = K == 1 ? P.Pixels : P.Scaled;
    XBlit B;
    if (From && ClipCopy(Dest, SourceRect, Pic.Width, Pic.Height, FWidth, FHeight, B, int32_t(K)))
      XCopyArea(FDisplay, From, FTarget, FGC, B.SrcX, B.SrcY, unsigned(B.Width), unsigned(B.Height),
                B.DstX, B.DstY);
    return;
  }
}

void TX11Canvas::FillRect(const TRect &Rect) { Fill(Rect, FBlack); }

void TX11Canvas::FillPenRects(const TRect *Rects, int32_t Count) {
  // Clipped into a batch on the stack: one request for many rectangles.
  XRectangle Batch[128];
  int N = 0;
  // The pen is set once for every batch, as nothing in the loop changes the foreground.
  XSetForeground(FDisplay, FGC, FPen);
  for (int32_t I = 0; I < Count; ++I) {
    XBlit B;
    if (!ClipFill(Rects[I], FWidth, FHeight, B)) continue;
    Batch[N++] = {short(B.DstX), short(B.DstY), (unsigned short)B.Width, (unsigned short)B.Height};
    // A full batch of 128 is sent and the count restarts, so any Count fits in the fixed array.
    if (N == int(std::size(Batch))) {
      XFillRectangles(FDisplay, FTarget, FGC, Batch, N);
      N = 0;
    }
  }
  if (N > 0) XFillRectangles(FDisplay, FTarget, FGC, Batch, N);
}

// The colour is converted here once, not on each fill.
void TX11Canvas::SetPenColor(TColor Color) { FPen = PixelOf(Color); }

void TX11Canvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                     int32_t X4, int32_t Y4) {
  const XArcRequest A = ArcToX(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  // Nothing means the rectangle is too big for X's 16-bit fields.
  if (A.Kind == XArcRequest::Nothing) return;
  XSetForeground(FDisplay, FGC, FPen);
  if (A.Kind == XArcRequest::Dot)
    XDrawPoint(FDisplay, FTarget, FGC, A.X, A.Y);
  else
    XDrawArc(FDisplay, FTarget, FGC, A.X, A.Y, unsigned(A.Width), unsigned(A.Height), A.Angle1,
             A.Angle2);
}
