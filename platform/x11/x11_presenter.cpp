#include "platform/x11/x11_presenter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#include "display/pictures.h"

namespace {

// An 8-bit channel value scaled into the bits of Mask.
unsigned long Channel(uint32_t Value, unsigned long Mask) {
  if (Mask == 0) return 0;
  const int Shift = std::countr_zero(Mask);
  const unsigned long Max = Mask >> Shift;
  return ((Value * Max + 127) / 255) << Shift;
}

// XShmAttach fails asynchronously where the server cannot reach this machine's memory.
bool AttachFailed = false;
int OnAttachError(Display *, XErrorEvent *) {
  AttachFailed = true;
  return 0;
}

}  // namespace

TX11Presenter::TX11Presenter(Display *Dpy, Window Target, Visual *Vis, int Depth)
    : FDisplay(Dpy), FTarget(Target), FVisual(Vis), FDepth(Depth) {
  if (Vis == nullptr || Vis->c_class != TrueColor || Vis->red_mask == 0 || Vis->green_mask == 0 ||
      Vis->blue_mask == 0 || Depth < 8 || Depth > 32) {
    static const char *const Classes[] = {"StaticGray",  "GrayScale", "StaticColor",
                                          "PseudoColor", "TrueColor", "DirectColor"};
    const int Class = Vis ? Vis->c_class : -1;
    FError = std::string("the window's visual is ") +
             (Class >= 0 && Class <= 5 ? Classes[Class] : "unknown") + " of depth " +
             std::to_string(Depth) + "; only TrueColor visuals are supported";
    return;
  }
  FRedMask = Vis->red_mask;
  FGreenMask = Vis->green_mask;
  FBlueMask = Vis->blue_mask;
  // A 32-bit visual keeps alpha in the bits no colour uses: those are made opaque.
  const unsigned long DepthBits = Depth >= 32 ? 0xFFFFFFFFul : (1ul << Depth) - 1;
  FAlphaBits = DepthBits & ~(FRedMask | FGreenMask | FBlueMask);
  FShared = XShmQueryExtension(FDisplay);
  XGCValues Values{};
  Values.graphics_exposures = False;
  FGC = XCreateGC(FDisplay, FTarget, GCGraphicsExposures, &Values);
}

TX11Presenter::~TX11Presenter() {
  Release();
  if (FGC) XFreeGC(FDisplay, FGC);
}

void TX11Presenter::Release() {
  FRaster.reset();
  if (!FImage) return;
  if (FSegment.shmaddr) {
    XShmDetach(FDisplay, &FSegment);
    XSync(FDisplay, False);  // the server lets go before the memory does
    shmdt(FSegment.shmaddr);
    FSegment = {};
  }
  FImage->data = nullptr;  // not XDestroyImage's to free
  XDestroyImage(FImage);
  FImage = nullptr;
  std::free(FHeapPixels);
  FHeapPixels = nullptr;
  FPending = false;
}

XImage *TX11Presenter::MakeSharedImage(unsigned Width, unsigned Height) {
  XImage *Image = XShmCreateImage(FDisplay, FVisual, unsigned(FDepth), ZPixmap, nullptr,
                                  &FSegment, Width, Height);
  if (!Image) return nullptr;
  const int Id = shmget(IPC_PRIVATE, size_t(Image->bytes_per_line) * Height, IPC_CREAT | 0600);
  void *Memory = Id >= 0 ? shmat(Id, nullptr, 0) : nullptr;
  bool Attached = false;
  if (Memory && reinterpret_cast<intptr_t>(Memory) != -1) {  // shmat fails with (void *)-1
    FSegment.shmid = Id;
    FSegment.shmaddr = Image->data = static_cast<char *>(Memory);
    FSegment.readOnly = True;
    XSync(FDisplay, False);  // earlier errors to their own handler
    AttachFailed = false;
    const auto Previous = XSetErrorHandler(OnAttachError);
    XShmAttach(FDisplay, &FSegment);
    XSync(FDisplay, False);
    XSetErrorHandler(Previous);
    Attached = !AttachFailed;
    if (!Attached) shmdt(Memory);
  }
  // Gone once both sides have let go, whatever way this process ends.
  if (Id >= 0) shmctl(Id, IPC_RMID, nullptr);
  if (Attached) return Image;
  FSegment = {};
  Image->data = nullptr;
  XDestroyImage(Image);
  return nullptr;
}

bool TX11Presenter::Resize(int32_t Width, int32_t Height, int32_t Scale) {
  Release();
  if (!FError.empty() || Width <= 0 || Height <= 0) return false;
  const unsigned W = unsigned(Width), H = unsigned(Height);
  if (FShared && !(FImage = MakeSharedImage(W, H)))
    FShared = false;  // no shared memory after all (a remote server, say): every image is put
  if (!FImage)
    FImage = XCreateImage(FDisplay, FVisual, unsigned(FDepth), ZPixmap, 0, nullptr, W, H, 32, 0);
  if (!FImage) {
    Release();
    return false;
  }
  // The raster's pixels are the image's format when it has 32-bit pixels with the colours
  // in the raster's places; any other format is converted rectangle by rectangle.
  const bool Rgb = FRedMask == 0xFF0000 && FGreenMask == 0xFF00 && FBlueMask == 0xFF;
  const int HostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  FDirect = Rgb && FImage->bits_per_pixel == 32 && FImage->byte_order == HostOrder &&
            FImage->bytes_per_line == FImage->width * 4 &&
            (FAlphaBits == 0 || FAlphaBits == 0xFF000000ul);
  const TPixelOrder Order = FAlphaBits ? TPixelOrder::Argb : TPixelOrder::Xrgb;
  // In shared memory the battle draws straight into what the server reads: no copy.
  if (FDirect && FShared)
    FRaster.reset(new (std::nothrow) TRasterCanvas(reinterpret_cast<uint32_t *>(FImage->data),
                                                   Width, Height, Scale, Order));
  else
    FRaster.reset(new (std::nothrow) TRasterCanvas(Width, Height, Scale, Order));
  if (!FRaster || FRaster->Width() != Width) {
    Release();
    return false;
  }
  FRaster->Prepare(SaverPictures);
  if (!FShared) {
    // A put image is copied out at once: it can be the raster itself, which it only reads.
    if (FDirect) {
      FImage->data = reinterpret_cast<char *>(const_cast<uint32_t *>(FRaster->Pixels()));
    } else {
      FHeapPixels = static_cast<char *>(std::calloc(size_t(FImage->bytes_per_line), H));
      FImage->data = FHeapPixels;
      if (!FHeapPixels) {
        Release();
        return false;
      }
    }
  }
  return true;
}

void TX11Presenter::Prepare(const TRect &R) {
  const uint32_t *Pixels = FRaster->Pixels();
  const int32_t Width = FRaster->Width();
  if (FDirect) return;  // the image is the raster
  uint32_t Last = 0;
  unsigned long Value = FAlphaBits;
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
    for (int32_t X = R.Left; X < R.Right; ++X) {
      const uint32_t C = Pixels[int64_t{Y} * Width + X] & 0xFFFFFF;
      if (C != Last) {
        Last = C;
        Value = Channel(C >> 16 & 0xFF, FRedMask) | Channel(C >> 8 & 0xFF, FGreenMask) |
                Channel(C & 0xFF, FBlueMask) | FAlphaBits;
      }
      XPutPixel(FImage, X, Y, Value);
    }
}

namespace {
struct TCompletionOf {
  int Type;
  Drawable Target;
};
Bool IsCompletionOf(Display *, XEvent *E, XPointer Arg) {
  const TCompletionOf &Of = *reinterpret_cast<const TCompletionOf *>(Arg);
  return E->type == Of.Type && reinterpret_cast<XShmCompletionEvent *>(E)->drawable == Of.Target;
}
}  // namespace

bool TX11Presenter::TakeEvent(const XEvent &E) {
  if (!FShared || E.type != XShmGetEventBase(FDisplay) + ShmCompletion ||
      reinterpret_cast<const XShmCompletionEvent &>(E).drawable != FTarget)
    return false;
  FPending = false;
  return true;
}

TRect TX11Presenter::SentArea(const TRect &R) const {
  if (!FRaster) return {0, 0, 0, 0};
  const int32_t Width = FRaster->Width(), Height = FRaster->Height();
  TRect S{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Width),
          std::min(R.Bottom, Height)};
  // Through shared memory, whole 16-byte columns, which the server copies a vector at a
  // time rather than its rows' ragged ends a pixel at a time; the extra pixels are ones
  // that did not change.
  if (FShared && S.Left < S.Right) {
    S.Left &= ~3;
    S.Right = std::min((S.Right + 3) & ~3, Width);
  }
  return S;
}

void TX11Presenter::WaitUntilRead() {
  if (!FPending) return;
  TCompletionOf Of{XShmGetEventBase(FDisplay) + ShmCompletion, FTarget};
  XEvent Event;
  XIfEvent(FDisplay, &Event, IsCompletionOf, reinterpret_cast<XPointer>(&Of));
  FPending = false;
}

void TX11Presenter::Put(const TRect *Rects, int32_t Count) {
  if (!FRaster) return;
  WaitUntilRead();
  int32_t N = 0;
  TRect Box{FRaster->Width(), FRaster->Height(), 0, 0};
  for (int32_t I = 0; I < Count && N < TChangeCanvas::MaxRects; ++I) {
    const TRect R = SentArea(Rects[I]);
    if (R.Left >= R.Right || R.Top >= R.Bottom) continue;
    Prepare(R);
    if (!FShared) {
      XPutImage(FDisplay, FTarget, FGC, FImage, R.Left, R.Top, R.Left, R.Top,
                unsigned(R.Right - R.Left), unsigned(R.Bottom - R.Top));
      continue;
    }
    // X's clip fields are 16 bits: a window is never wider than 32767.
    FClip[N++] = {short(R.Left), short(R.Top), (unsigned short)(R.Right - R.Left),
                  (unsigned short)(R.Bottom - R.Top)};
    Box = BoundingBox(Box, R);
  }
  if (!FShared || N == 0) return;
  // The server makes one region of the rectangles, overlaps included, and copies only
  // what lies in it; its completion event says when the pixels may change again.
  XSetClipRectangles(FDisplay, FGC, 0, 0, FClip, N, Unsorted);
  XShmPutImage(FDisplay, FTarget, FGC, FImage, Box.Left, Box.Top, Box.Left, Box.Top,
               unsigned(Box.Right - Box.Left), unsigned(Box.Bottom - Box.Top), True);
  FPending = true;
}
