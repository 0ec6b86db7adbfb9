// The command line of the saver, on X11 and on Wayland: XScreenSaver-style options (one
// or two dashes), or the Windows saver switches read by the same table as on Windows. No
// X11 header here, so that the parser can be tested and fuzzed without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/tick_pacer.h"

// The period of one battle tick, --delay; by default the battle's own pace.
constexpr int64_t MinDelayMicroseconds = 1000;
constexpr int64_t MaxDelayMicroseconds = 1000000;
constexpr int64_t DefaultDelayMicroseconds = 1'000'000 / TicksPerSecond;

enum class X11Mode {
  Default,     // no argument at all: a window where there is a display, else Settings
  Window,      // a top-level window of its own
  Root,        // the root window, or $XSCREENSAVER_WINDOW
  WindowId,    // inside a given window
  Fullscreen,  // covers the screen, ends on input (under Wayland: as Wayland)
  Wayland,     // the saver on a Wayland compositor: every output, ends on input
  Background,  // a live background under a Wayland compositor's windows, no input
  Settings,    // prints where the settings file is and what it holds
  Password,    // explains that there is no saver password here
  Help,
  Version,  // prints the version
};

struct X11Options {
  X11Mode Mode = X11Mode::Default;
  uint32_t WindowId = 0;             // X11Mode::WindowId
  std::optional<int32_t> MisailNum;  // this run's enemy limit
  std::optional<bool> Markers;       // this run's launcher markers: the last of --markers
                                     // and --no-markers
  bool Fps = false;                  // the tick rate and CPU load in a corner
  bool WindowsSwitch = false;        // the mode came from a Windows switch
  std::optional<uint32_t> Seed;      // a fixed seed in place of the clock
  int32_t Scale = 0;                 // the pixel scale, 1..MaxPixelScale; 0: from the
                                     // screen's density
  std::string Display;               // empty: $DISPLAY
  int ErrorStatus = 2;               // exit status after a failed parse
  // One battle tick per period.
  int64_t DelayMicroseconds = DefaultDelayMicroseconds;
};

// Whether the run goes to a Wayland compositor: --wayland and --background always;
// --root, --window-id and --display never (they name X11 things); the other drawing
// modes when WaylandDisplay (the WAYLAND_DISPLAY variable) names one.
bool PicksWayland(const X11Options &Options, const char *WaylandDisplay);

// Parses argv[1..argc-1]. On failure returns false with a one-line message (no program
// name, no line end) in Error and the exit status in Options.ErrorStatus: 2 for a bad
// option, 255 for a Windows switch the Windows saver rejects too.
bool ParseX11Options(int argc, const char *const *argv, X11Options &Options, std::string &Error);

// Whether the run keeps its settings in the settings file: in its own window and under
// the Windows switches. In a window it is given (--root, --window-id), as XScreenSaver
// runs it, the options over their defaults are the settings and the file is neither
// read nor written: XScreenSaver leaves out an option that is at its default.
bool UsesSettingsFile(const X11Options &Options);
// The seed of the run's battle number Index (each window's battle has its own, so that
// monitors do not mirror each other): --seed's, else the calendar time's, plus Index.
uint32_t BattleSeed(const X11Options &Options, uint32_t Index);

// Reads a window id as X tools write it: decimal, or hexadecimal after "0x". Returns
// false for anything else, including values beyond 32 bits.
bool ParseWindowId(const char *Text, uint32_t &Id);

// The --help text.
const std::string &X11Usage();
