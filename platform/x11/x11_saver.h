// The saver on an X display: opens the window of the mode, resets the battle on it and
// ticks it until the mode's end (input in full screen, the window's close or
// destruction, a stop signal: see x11_signals.h).
#pragma once

#include "platform/x11/x11_options.h"
#include "settings/settings.h"

// Runs one of the drawing modes (Window, Root, WindowId, Fullscreen). Failures get a
// one-line message on standard error. Returns the exit status: 0 after a clean end,
// 1 when the display, the window or its visual cannot be used. Every battle takes
// Settings. After a clean end the settings are saved where the run keeps them in the file
// and did not override them. Argc and Argv: the command line, which its own window gives
// the window manager.
int RunX11Saver(const X11Options &Options, SettingsValues Settings, int Argc, char **Argv);
