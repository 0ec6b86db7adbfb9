/*
 * Reads tolvane's command line into X11Options and answers the questions main asks next. A first
 * argument that is not a known option goes to the Windows saver's switch table; otherwise the
 * option table drives ParseOptions, and each setter writes one field. Every mode option passes
 * through SetMode, which settles combinations before any run. PicksWayland, UsesSettingsFile and
 * BattleSeed then turn the parsed options into main's choices of backend, settings and seed.
 */
#include "platform/x11/x11_options.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "settings/settings.h"
#include "shell/options.h"
#include "shell/switches.h"
#include "shell/window_battle.h"
#include "ui/pixel_scale.h"

namespace {

// "Low..High", as the usage writes a range.
std::string Span(int64_t Low, int64_t High) {
  return std::to_string(Low) + ".." + std::to_string(High);
}

// The --help text; the ranges and defaults from the constants that rule them.
std::string UsageText() {
  // Only the ranges and defaults are built from constants; the rest of the text is fixed.
  std::string U =
      "usage: tolvane [--window | --root | --window-id ID | --fullscreen | --wayland |\n"
      "                --background] [--delay MICROSECONDS]\n"
      "               [--misailnum N] [--markers | --no-markers] [--fps] [--seed S]\n"
      "               [--scale N|auto] [--display NAME]\n"
      "       tolvane /s | /p ID | /c | /a\n"
      "       tolvane --help | --version\n"
      "A missile-defence screen saver for X11 and Wayland.\n"
      "  --window         a window of its own (the default when there is a display)\n"
      "  --root           the root window, or the window in $XSCREENSAVER_WINDOW\n"
      "  --window-id ID   inside window ID (decimal or 0x-hex), until it goes away; wins\n"
      "                   over --root, as XScreenSaver's preview gives both\n"
      "  --fullscreen     covers the screen until a key, a button or a mouse move\n"
      "  --wayland        the same on a Wayland compositor: a battle on every output, over\n"
      "                   everything (layer-shell), else a full-screen window on each\n"
      "  --background     a live background on every Wayland output (layer-shell), under\n"
      "                   the windows, taking no input, until SIGTERM or SIGINT\n";
  U += "  --delay US       microseconds per battle tick, " +
       Span(MinDelayMicroseconds, MaxDelayMicroseconds) + " (default " +
       std::to_string(DefaultDelayMicroseconds) + ")\n";
  U += "  --misailnum N    enemy limit, " + Span(MinMisailNum, MaxMisailNum) + " (default " +
       std::to_string(DefaultMisailNum) + ")\n";
  U += "  --markers        show the launcher markers (the default)\n"
       "  --no-markers     hide the launcher markers\n"
       "  --fps            show the tick rate and the CPU load in a corner (X11 only)\n";
  U +=
      "  --seed S         a fixed battle seed, " + Span(0, UINT32_MAX) + ", for a repeatable run\n";
  U += "  --scale N|auto   each pixel of the battle as N x N screen pixels, " +
       Span(1, MaxPixelScale) + "; auto (the\n";
  U += "                   default) from the screen's density: Xft.dpi where set, else its\n"
       "                   size in millimetres where plausible, else 1\n"
       "  --display NAME   the X display (default $DISPLAY); runs on X11 even under Wayland\n"
       "  --help, -h       this text\n"
       "  --version        the version\n"
       "Options take one dash or two. The Windows switches: /s full screen, /p ID inside a\n"
       "window, /c where the settings are and what they hold, /a the saver password.\n"
       "Settings: in a window it is given (--root, --window-id) the options are all there is;\n"
       "in its own window and under the Windows switches the settings file holds them,\n"
       "--misailnum and the marker options override it for one run, and it is saved at a\n"
       "clean end when they were not given.\n"
       "Wayland: with WAYLAND_DISPLAY set, --window, --fullscreen (and /s) and no mode at\n"
       "all run on the Wayland compositor; --root, --window-id and --display stay on X11.\n";
  return U;
}

const char *ModeName(X11Mode Mode) {
  switch (Mode) {
    case X11Mode::Window: return "--window";
    case X11Mode::Root: return "--root";
    case X11Mode::WindowId: return "--window-id";
    case X11Mode::Fullscreen: return "--fullscreen";
    case X11Mode::Wayland: return "--wayland";
    case X11Mode::Background: return "--background";
    case X11Mode::Help: return "--help";
    case X11Mode::Version: return "--version";
    default: return "a mode";
  }
}

// Settles one more mode against the one already set: "--help --root" gives Help, "--root
// --version" gives Version, and repeating a mode is accepted, while "--window --root" fails.
bool SetMode(X11Options &O, X11Mode Mode, std::string &Error) {
  // --help goes with anything and wins; so does --version, over all but --help.
  if (O.Mode == X11Mode::Help) return true;
  if (Mode == X11Mode::Help || Mode == X11Mode::Version || O.Mode == X11Mode::Version) {
    O.Mode = Mode == X11Mode::Help ? Mode : X11Mode::Version;
    return true;
  }
  // XScreenSaver's preview adds --window-id to a command line that may say --root.
  if ((O.Mode == X11Mode::Root && Mode == X11Mode::WindowId) ||
      (O.Mode == X11Mode::WindowId && Mode == X11Mode::Root)) {
    // Root and WindowId combine in either order into WindowId.
    O.Mode = X11Mode::WindowId;
    return true;
  }
  if (O.Mode != X11Mode::Default && O.Mode != Mode) {
    Error = std::string(ModeName(O.Mode)) + " and " + ModeName(Mode) + " cannot be combined";
    return false;
  }
  O.Mode = Mode;
  return true;
}

// One instance per mode gives the option table a setter for each mode option, with no value to
// read.
template <X11Mode Mode>
bool SetsMode(X11Options &O, const TOptionValue &, std::string &Error) {
  return SetMode(O, Mode, Error);
}

bool SetWindowId(X11Options &O, const TOptionValue &V, std::string &Error) {
  if (!ParseWindowId(V.Text, O.WindowId)) {
    Error =
        std::string(V.Option) + ": expected a window id (decimal or 0x-hex), got '" + V.Text + "'";
    return false;
  }
  // The id is stored before the mode is checked, so a conflicting mode still fails after parsing.
  return SetMode(O, X11Mode::WindowId, Error);
}

bool SetScale(X11Options &O, const TOptionValue &V, std::string &Error) {
  int64_t Scale = 0;
  // "auto" is stored as 0, the value ScreenMonitors reads as no forced scale.
  if (!std::strcmp(V.Text, "auto")) {
    O.Scale = 0;
  } else if (ParseWholeNumber(V.Text, 1, MaxPixelScale, Scale)) {
    O.Scale = static_cast<int32_t>(Scale);
  } else {
    Error = RangeMessage(V.Option, 1, MaxPixelScale, V.Text, "'auto'");
    return false;
  }
  return true;
}

bool SetDisplay(X11Options &O, const TOptionValue &V, std::string &Error) {
  if (*V.Text == '\0') {
    Error = NeedsMessage(V.Option, "a display name");
    return false;
  }
  O.Display = V.Text;
  return true;
}

// Each entry gives the name, what follows it, a range for whole numbers (0, 0 where the setter
// checks the value itself) and the setter. "h" exists so that -h works as help.
const TOption<X11Options> Options[] = {
    {"window", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Window>},
    {"root", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Root>},
    {"fullscreen", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Fullscreen>},
    {"wayland", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Wayland>},
    {"background", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Background>},
    {"help", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Help>},
    {"h", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Help>},
    {"version", TTakes::Nothing, 0, 0, SetsMode<X11Mode::Version>},
    {"window-id", TTakes::Text, 0, 0, SetWindowId},
    {"delay", TTakes::WholeNumber, MinDelayMicroseconds, MaxDelayMicroseconds,
     SetsNumber<&X11Options::DelayMicroseconds>},
    {"misailnum", TTakes::WholeNumber, MinMisailNum, MaxMisailNum,
     SetsNumber<&X11Options::MisailNum>},
    {"seed", TTakes::WholeNumber, 0, UINT32_MAX, SetsNumber<&X11Options::Seed>},
    {"scale", TTakes::Text, 0, 0, SetScale},
    {"markers", TTakes::Nothing, 0, 0, SetsTo<&X11Options::Markers, true>},
    {"no-markers", TTakes::Nothing, 0, 0, SetsTo<&X11Options::Markers, false>},
    {"fps", TTakes::Nothing, 0, 0, SetsTo<&X11Options::Fps, true>},
    {"display", TTakes::Text, 0, 0, SetDisplay},
};

// The first argument in the Windows style, read by the Windows saver's own table.
bool ParseWindowsSwitch(int argc, const char *const *argv, X11Options &O, std::string &Error) {
  const SaverSwitches S = ParseSaverSwitches(argc, argv);
  if (!S.Valid) {
    // main returns this status when parsing fails.
    O.ErrorStatus = 255;
    // The second character is read only when the first is not the terminator: for "/p" it is 'p',
    // which selects the message about the window id.
    const char Letter = argv[1][0] != '\0' ? argv[1][1] : '\0';
    if (Letter == 'p' || Letter == 'P')
      Error = std::string(argv[1]) + " needs exactly one window id after it";
    else
      Error = std::string("unknown switch '") + argv[1] + "' (try --help)";
    return false;
  }
  // Marks the run as started by a Windows switch, which UsesSettingsFile honours even in WindowId
  // mode.
  O.WindowsSwitch = true;
  switch (S.Mode) {
    case smRun: O.Mode = X11Mode::Fullscreen; break;
    case smPreview:
      O.Mode = X11Mode::WindowId;
      O.WindowId = static_cast<uint32_t>(S.Window);  // a handle, read as atol reads it
      break;
    case smPassword: O.Mode = X11Mode::Password; break;
    // Any other valid switch opens the settings, as the word-only case does on Windows.
    default: O.Mode = X11Mode::Settings; break;
  }
  return true;
}

}  // namespace

const std::string &X11Usage() {
  // Built once, on first use, and then shared.
  static const std::string Usage = UsageText();
  return Usage;
}

bool UsesSettingsFile(const X11Options &O) {
  // A Windows switch always uses the file, so "/p 1234" does, whereas --root and --window-id do
  // not.
  return O.WindowsSwitch || (O.Mode != X11Mode::Root && O.Mode != X11Mode::WindowId);
}

uint32_t BattleSeed(const X11Options &O, uint32_t Index) {
  // The index offsets each battle's seed; the sum is unsigned and wraps, so seed 4294967295 with
  // index 1 gives 0.
  return (O.Seed ? *O.Seed : CalendarSeconds()) + Index;
}

bool PicksWayland(const X11Options &O, const char *WaylandDisplay) {
  switch (O.Mode) {
    case X11Mode::Wayland:
    case X11Mode::Background: return true;
    case X11Mode::Window:
    case X11Mode::Fullscreen:
    case X11Mode::Default:
      // An explicit --display keeps the run on X11 even when WAYLAND_DISPLAY is set.
      return O.Display.empty() && WaylandDisplay != nullptr && *WaylandDisplay != '\0';
    default: return false;
  }
}

bool ParseWindowId(const char *Text, uint32_t &Id) {
  if (Text == nullptr) return false;
  // Reading Text[1] is within bounds, as Text[0] being '0' means at least a terminator follows.
  const bool Hex = Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
  const char *Digits = Hex ? Text + 2 : Text;
  const char *End = Digits + std::strlen(Digits);
  // from_chars takes no sign, no blank and no second "0x" for an unsigned number; it
  // refuses what lies beyond 32 bits.
  uint32_t Value = 0;
  const auto [Stop, Error] = std::from_chars(Digits, End, Value, Hex ? 16 : 10);
  // A trailing character, as in "12a", or no digits at all, as in "0x", fails here.
  if (Error != std::errc() || Stop != End) return false;
  Id = Value;
  return true;
}

bool ParseX11Options(int argc, const char *const *argv, X11Options &O, std::string &Error) {
  // With no arguments the mode stays Default, and main picks a window or the settings from the
  // environment.
  if (argc < 2 || argv == nullptr) return true;  // X11Mode::Default
  // A first argument that is none of the options below is a Windows switch, or (as on
  // Windows) a word that opens the settings.
  if (argv[1] == nullptr) return true;
  // Anything starting with "--" always goes to the option table, so an unknown long option is
  // reported there rather than as a switch.
  if (std::strncmp(argv[1], "--", 2) != 0 &&
      FindOption(Options, argv[1], TDashes::OneOrTwo) == nullptr)
    return ParseWindowsSwitch(argc, argv, O, Error);
  if (!ParseOptions(argc, argv, Options, TDashes::OneOrTwo, O, Error)) return false;
  // Options without a mode, such as "--seed 5" alone, run in a window even with no display set.
  if (O.Mode == X11Mode::Default) O.Mode = X11Mode::Window;
  return true;
}
