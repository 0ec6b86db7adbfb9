// The battle drawn in memory and shown in an X window: only the rectangles it is handed
// go to the server. Where the server offers MIT-SHM (a local display) the battle draws
// straight into shared memory and a put is two requests: the rectangles as the GC's clip,
// then one XShmPutImage of their bounding box. Elsewhere (a remote display) each
// rectangle is an XPutImage of its own.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/change_canvas.h"
#include "ui/raster_canvas.h"

class TX11Presenter {
 public:
  // For Target, a window of the given visual and depth, through MIT-SHM where the server
  // offers it. On a visual it cannot show, Error() says why and the presenter must not
  // be used.
  TX11Presenter(Display *Dpy, Window Target, Visual *Vis, int Depth);
  ~TX11Presenter();
  TX11Presenter(const TX11Presenter &) = delete;
  TX11Presenter &operator=(const TX11Presenter &) = delete;

  const std::string &Error() const { return FError; }
  // Whether the pixels go through shared memory.
  bool Shared() const { return FShared; }

  // A new all-black raster of Width x Height real pixels drawn at Scale, which is what
  // the window shows from now on; the old one is gone. Allocates: call it on a new
  // window size, never in a tick. False, with no raster, when the memory cannot be had.
  bool Resize(int32_t Width, int32_t Height, int32_t Scale);
  TRasterCanvas *Raster() const { return FRaster.get(); }

  // Sends the Count rectangles of the raster to the window: each clipped to the raster
  // and, through shared memory, widened to whole 4-pixel columns. Through shared memory
  // the server reads them later, from the raster itself: nothing may draw on the raster
  // before WaitUntilRead (Put waits itself).
  void Put(const TRect *Rects, int32_t Count);
  // Returns once the server has read the last put's pixels: at once, unless it lags
  // (TakeEvent has usually had its word already).
  void WaitUntilRead();
  // Whether Event is the server's word that it has read this window's last put; if so
  // it is taken. Give it every event the program reads.
  bool TakeEvent(const XEvent &Event);

 private:
  void Release();
  // The part of the window that a put of R covers (see Put); empty without a raster.
  TRect SentArea(const TRect &R) const;
  XImage *MakeSharedImage(unsigned Width, unsigned Height);
  // The raster's pixels of R into the image, converted to its format where it differs.
  void Prepare(const TRect &R);

  Display *FDisplay;
  Window FTarget;
  Visual *FVisual;
  int FDepth;
  bool FShared = false;
  bool FDirect = false;  // the raster draws straight into the image's pixels
  unsigned long FRedMask = 0, FGreenMask = 0, FBlueMask = 0, FAlphaBits = 0;
  std::string FError;
  GC FGC = nullptr;
  XImage *FImage = nullptr;
  XShmSegmentInfo FSegment{};
  char *FHeapPixels = nullptr;  // the image's pixels when converted and not shared
  bool FPending = false;         // a shared put the server has not yet said it read
  std::unique_ptr<TRasterCanvas> FRaster;
  XRectangle FClip[TChangeCanvas::MaxRects]{};
};
