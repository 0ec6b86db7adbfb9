// What the X server says about the monitors and their density.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/monitors.h"

// The desktop's Xft.dpi resource, as the server holds it for every client; nullopt when
// unset.
std::optional<std::string> XftDpiResource(Display *D);

// The monitors as RandR 1.5 lists them, else as Xinerama does; empty when neither knows.
// A monitor's density: ForcedScale's when given (not 0), else Xft.dpi's, else its own
// size in millimetres where plausible (RandR only), else 96.
std::vector<TMonitor> ScreenMonitors(Display *D, Window Root, const char *XftDpi,
                                     int32_t ForcedScale);
