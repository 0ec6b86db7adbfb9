// The canvas a window's battle draws on: the raster's changes, presented on Present, and
// a ground flash's peak presented the moment it is drawn and then held for a frame, so
// that the white dome is on screen for a frame, as the eye sees it on Windows.
#pragma once

#include <cstdint>

#include "platform/x11/frame_pacer.h"
#include "platform/x11/x11_presenter.h"
#include "ui/change_canvas.h"

class TPresentedCanvas : public TChangeCanvas {
 public:
  TPresentedCanvas(TX11Presenter &Presenter, TFramePacer &Pacer);
  // The presenter's raster made anew at the size (TX11Presenter::Resize), drawn on from
  // now on and all of it changed. False when it cannot be had.
  bool Resize(int32_t Width, int32_t Height, int32_t Scale);
  // The changes since the last present, to the window; nothing while a flash's peak is
  // held (the changes wait for the next frame).
  void Present();

 protected:
  void PenChanging(TColor From, TColor To) override;

 private:
  void Send();

  TX11Presenter &FPresenter;
  const TFramePacer &FPacer;
  int64_t FHeldUntil = 0;
  TRect FTaken[MaxRects]{};
};
