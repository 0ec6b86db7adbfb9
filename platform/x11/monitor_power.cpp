#include "platform/x11/monitor_power.h"

#include <X11/Xproto.h>
#include <X11/extensions/dpms.h>

TMonitorPower::TMonitorPower(Display *Dpy) : D(Dpy) {
  // The core protocol is asked first: the extension's own library keeps a record for a
  // display whose server lacks it, and never frees it.
  int Opcode = 0, EventBase = 0, ErrorBase = 0;
  FKnown = XQueryExtension(D, "DPMS", &Opcode, &EventBase, &ErrorBase) && DPMSCapable(D);
}

bool TMonitorPower::Down(int64_t Now) {
  if (!FKnown || Now < FNextAsk) return FDown;
  FNextAsk = Now + AskEveryNanoseconds;
  CARD16 Level = DPMSModeOn;
  BOOL Enabled = False;
  // With DPMS disabled the server never powers the monitors down, whatever level it keeps.
  FDown = DPMSInfo(D, &Level, &Enabled) && Enabled && Level != DPMSModeOn;
  return FDown;
}
