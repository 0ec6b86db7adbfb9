#include "platform/x11/presented_canvas.h"

#include "display/drawing.h"
#include "platform/x11/clock.h"

TPresentedCanvas::TPresentedCanvas(TX11Presenter &Presenter, TFramePacer &Pacer)
    : TChangeCanvas(0, 4), FPresenter(Presenter), FPacer(Pacer) {}

bool TPresentedCanvas::Resize(int32_t Width, int32_t Height, int32_t Scale) {
  if (!FPresenter.Resize(Width, Height, Scale)) return false;
  // Through shared memory the server copies only the rectangles, however many; each put
  // image is a request of its own, worth a few hundred pixels.
  SetCallCost(FPresenter.Shared() ? 0 : 256);
  SetRaster(*FPresenter.Raster());
  return true;
}

void TPresentedCanvas::Present() {
  if (NowNanoseconds() < FHeldUntil) return;
  Send();
}

void TPresentedCanvas::Send() { FPresenter.Put(FTaken, Take(FTaken)); }

void TPresentedCanvas::PenChanging(TColor From, TColor To) {
  if (!IsFlashPeak(From, To)) return;
  // Shown now, whatever the frame: the black follows within this tick. The window then
  // holds it for a frame; the other windows, and the ticks, go on as they were.
  Send();
  FPresenter.WaitUntilRead();  // the black is about to be drawn over the dome
  FHeldUntil = NowNanoseconds() + FPacer.Frame();
}
