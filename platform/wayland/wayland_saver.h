// The saver on a Wayland compositor: --wayland (a battle on every output over everything,
// ended by input), --background (a battle on every output under the windows, ended by
// SIGTERM or SIGINT) and --window (a window of its own).
#pragma once

#include "platform/x11/x11_options.h"
#include "settings/settings.h"

// Runs Options.Mode (Wayland or Fullscreen: the saver; Background; Window) on the
// compositor WAYLAND_DISPLAY names. Failures get a one-line message on standard error.
// Returns the exit status: 0 after a clean end, 1 when there is no compositor or it
// cannot be used or goes away. Every battle takes Settings. After a clean end the settings
// are saved where the run keeps them in the file and did not override them.
int RunWaylandSaver(const X11Options &Options, SettingsValues Settings);
