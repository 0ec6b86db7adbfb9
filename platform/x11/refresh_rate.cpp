#include "platform/x11/refresh_rate.h"

#include <X11/extensions/Xrandr.h>

#include "platform/x11/clock.h"

int64_t DisplayFrameNanoseconds(Display *D, Window Root) {
  // The slowest lit monitor's mode: none of them is then shown more than once a frame.
  // The screen resources as they are (asking for them afresh makes a server probe its
  // outputs, which can blank a screen).
  double Hz = 0;
  int Opcode = 0, EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (XQueryExtension(D, "RANDR", &Opcode, &EventBase, &ErrorBase) &&
      XRRQueryVersion(D, &Major, &Minor) && (Major > 1 || (Major == 1 && Minor >= 3)))
    if (XRRScreenResources *Res = XRRGetScreenResourcesCurrent(D, Root)) {
      for (int C = 0; C < Res->ncrtc; ++C) {
        XRRCrtcInfo *Crtc = XRRGetCrtcInfo(D, Res, Res->crtcs[C]);
        if (!Crtc) continue;
        for (int M = 0; M < Res->nmode; ++M) {
          const XRRModeInfo &Mode = Res->modes[M];
          if (Mode.id != Crtc->mode || Mode.hTotal == 0 || Mode.vTotal == 0) continue;
          const double Rate = double(Mode.dotClock) / (double(Mode.hTotal) * Mode.vTotal);
          if (Rate >= 20 && (Hz == 0 || Rate < Hz)) Hz = Rate;
        }
        XRRFreeCrtcInfo(Crtc);
      }
      XRRFreeScreenResources(Res);
    }
  return FrameNanosecondsAt(Hz);
}
