/*
 * Finds the desktop's Xft.dpi setting and the monitor rectangles, each with a density. Monitors
 * come from RandR 1.5's monitor list, or from Xinerama when RandR gives none. A forced scale,
 * Xft.dpi or the monitor's own size decide each density.
 */
#include "platform/x11/x11_monitors.h"

#include <X11/Xresource.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

#include "platform/x11/x11_scale.h"

std::optional<std::string> XftDpiResource(Display *D) {
  const char *Resources = XResourceManagerString(D);
  if (Resources == nullptr) return std::nullopt;
  // The resource manager must be initialised before a string database can be parsed.
  XrmInitialize();
  XrmDatabase Db = XrmGetStringDatabase(Resources);
  if (Db == nullptr) return std::nullopt;
  char *Type = nullptr;
  XrmValue Value{};
  std::optional<std::string> Dpi;
  if (XrmGetResource(Db, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr != nullptr)
    Dpi = std::string(Value.addr, strnlen(Value.addr, Value.size));
  XrmDestroyDatabase(Db);
  return Dpi;
}

std::vector<TMonitor> ScreenMonitors(Display *D, Window Root, const char *XftDpi,
                                     int32_t ForcedScale) {
  const auto DpiOf = [&](const TScreenMetrics &M) {
    // A forced scale of 2 gives 192 dpi; otherwise AutoDpi decides from Xft.dpi and the metrics.
    return ForcedScale != 0 ? 96.0 * ForcedScale : AutoDpi(XftDpi, M);
  };
  std::vector<TMonitor> Monitors;
  // The core protocol is asked first: the extensions' own libraries keep a record for a
  // display whose server lacks them, and never free it.
  int Opcode = 0, EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (XQueryExtension(D, "RANDR", &Opcode, &EventBase, &ErrorBase) &&
      XRRQueryVersion(D, &Major, &Minor) && (Major > 1 || (Major == 1 && Minor >= 5))) {
    int Count = 0;
    if (XRRMonitorInfo *Info = XRRGetMonitors(D, Root, True, &Count)) {
      for (int I = 0; I < Count; ++I) {
        const XRRMonitorInfo &M = Info[I];
        Monitors.push_back({{M.x, M.y, M.x + M.width, M.y + M.height},
                            DpiOf({M.width, M.height, M.mwidth, M.mheight}),
                            M.primary != 0});
      }
      XRRFreeMonitors(Info);
    }
  }
  // The RandR result wins whenever it lists at least one monitor.
  if (!Monitors.empty()) return Monitors;
  if (XQueryExtension(D, "XINERAMA", &Opcode, &EventBase, &ErrorBase) && XineramaIsActive(D)) {
    int Count = 0;
    if (XineramaScreenInfo *Info = XineramaQueryScreens(D, &Count)) {
      for (int I = 0; I < Count; ++I) {
        const XineramaScreenInfo &S = Info[I];
        Monitors.push_back({{S.x_org, S.y_org, S.x_org + S.width, S.y_org + S.height},
                            DpiOf({S.width, S.height, 0, 0}), false});
      }
      XFree(Info);
    }
  }
  return Monitors;
}
