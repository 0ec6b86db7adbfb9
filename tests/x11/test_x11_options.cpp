/*
 * Tests the command line of the X11 and Wayland front end. ParseX11Options fills an X11Options and
 * an error string from argc and argv, and ParseWindowId reads window ids strictly.
 * UsesSettingsFile and PicksWayland decide from the parsed options, and X11Usage supplies the help
 * text. Options are taken with one or two dashes, and Windows saver switches are taken when they
 * come first; each failure gives a one-line message and an exit status in ErrorStatus. One test
 * also checks the XScreenSaver description named by TOLVANE_XML against the parser.
 */
#include "platform/x11/x11_options.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

namespace {

// One parse's outcome: the return value, the options as filled and the error text.
struct Parsed {
  bool Ok;
  X11Options Options;
  std::string Error;
};

// Args is taken by value so the program name can go in front without touching the caller's list;
// the pointers must stay valid through the call.
Parsed Parse(std::vector<const char *> Args) {
  Args.insert(Args.begin(), "tolvane");
  Parsed P{false, {}, {}};
  P.Ok = ParseX11Options(int(Args.size()), Args.data(), P.Options, P.Error);
  return P;
}

std::string Joined(const std::vector<const char *> &Args) {
  std::string Line;
  for (const char *A : Args) Line += std::string(A) + " ";
  return Line;
}

}  // namespace

// With no arguments the mode is Default, but run options alone give Window. --help beats every
// other mode in either order, --version included, and --window-id beats --root in either order.
// Windows switches match in either case. /p reads its value like atol, so 'abc' gives 0 and '-1'
// wraps to 0xFFFFFFFF, and an unrecognised word or empty string selects Settings.
TEST(X11Options, ModesInBothStylesAndTheirValues) {
  struct Case {
    std::vector<const char *> Args;
    X11Mode Mode;
    uint32_t WindowId;
  } Cases[] = {
      {{}, X11Mode::Default, 0},
      {{"--window"}, X11Mode::Window, 0},
      {{"-window"}, X11Mode::Window, 0},
      {{"--root"}, X11Mode::Root, 0},
      {{"-root"}, X11Mode::Root, 0},
      {{"--fullscreen"}, X11Mode::Fullscreen, 0},
      {{"--window-id", "12345"}, X11Mode::WindowId, 12345},
      {{"-window-id", "0x1c00007"}, X11Mode::WindowId, 0x1c00007},
      {{"--window-id", "0XABCDEF"}, X11Mode::WindowId, 0xABCDEF},
      {{"--window-id", "4294967295"}, X11Mode::WindowId, 4294967295u},
      {{"--delay", "20000"}, X11Mode::Window, 0},  // options alone: a window
      {{"--help", "--root"}, X11Mode::Help, 0},
      {{"--root", "-help"}, X11Mode::Help, 0},
      {{"-h"}, X11Mode::Help, 0},
      {{"--version"}, X11Mode::Version, 0},
      {{"--root", "-version"}, X11Mode::Version, 0},
      {{"--version", "--help"}, X11Mode::Help, 0},
      {{"--window", "-h"}, X11Mode::Help, 0},
      // XScreenSaver's preview: its command line plus --window-id, which wins.
      {{"--root", "--window-id", "0x2a"}, X11Mode::WindowId, 0x2a},
      {{"--window-id", "0x2a", "--root"}, X11Mode::WindowId, 0x2a},
      {{"-root", "-delay", "500000", "-window-id", "77"}, X11Mode::WindowId, 77},
      // The Windows switches, by the Windows table.
      {{"/s"}, X11Mode::Fullscreen, 0},
      {{"-S", "ignored"}, X11Mode::Fullscreen, 0},
      {{"/p", "4242"}, X11Mode::WindowId, 4242},
      {{"/P", "abc"}, X11Mode::WindowId, 0},  // atol: not a window, found out at run time
      {{"/p", "-1"}, X11Mode::WindowId, 0xFFFFFFFFu},
      {{"/c"}, X11Mode::Settings, 0},
      {{"/c:1234"}, X11Mode::Settings, 0},
      {{"word"}, X11Mode::Settings, 0},
      {{""}, X11Mode::Settings, 0},
      {{"/a"}, X11Mode::Password, 0},
      {{"-a", "77"}, X11Mode::Password, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(Joined(C.Args));
    const Parsed P = Parse(C.Args);
    ASSERT_TRUE(P.Ok) << P.Error;
    EXPECT_EQ(P.Options.Mode, C.Mode);
    EXPECT_EQ(P.Options.WindowId, C.WindowId);
  }
}

// As X tools write a window id: decimal digits alone, or hexadecimal after 0x, within
// 32 bits.
TEST(X11Options, WindowIdsAreDecimalOrHexWithin32Bits) {
  // Accepted: any number of leading zeros in either base, up to 4294967295. Rejected: anything
  // above 32 bits however long, so no read wraps round; any sign or surrounding space; an empty
  // text; a bare or doubled 0x; and other bases or exponents.
  struct Case {
    const char *Text;
    bool Read;
    uint32_t Id;
  } Cases[] = {
      {"0", true, 0},
      {"00", true, 0},
      {"0000000012", true, 12},
      {"4294967295", true, 4294967295u},
      {"000000000000000000000000004294967295", true, 4294967295u},
      {"0x0", true, 0},
      {"0X1c00007", true, 0x1c00007},
      {"0xaBcDeF", true, 0xABCDEF},
      {"0xffffffff", true, 0xFFFFFFFFu},
      {"0x0000000000000000ffffffff", true, 0xFFFFFFFFu},
      {"4294967296", false, 0},
      {"18446744073709551617", false, 0},  // 2^64 + 1: no wrap round to 1
      {"0x100000000", false, 0},
      {"0x10000000000000001", false, 0},
      {"+5", false, 0},
      {"-0", false, 0},
      {"-5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"x5", false, 0},
      {"0x-5", false, 0},
      {"0x 5", false, 0},
      {"0x+5", false, 0},
      {"0x0x5", false, 0},
      {"0x1g", false, 0},
      {"0b101", false, 0},
      {"1e3", false, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    // Id starts at a marker value so the next check can tell that a rejected text leaves it
    // untouched.
    uint32_t Id = 0xDEADBEEF;
    ASSERT_EQ(ParseWindowId(C.Text, Id), C.Read);
    EXPECT_EQ(Id, C.Read ? C.Id : 0xDEADBEEF) << "a failed read leaves the id be";
  }
  uint32_t Id = 0;
  // A null text is a failed read, not a crash.
  EXPECT_FALSE(ParseWindowId(nullptr, Id));
}

// The ranges are 1000 to 1000000 microseconds for --delay, 10 to 256 for --misailnum and 0 to
// 4294967295 for --seed; this call and Low below take both ends of each.
TEST(X11Options, RunOptionsTakeTheirRanges) {
  const Parsed P = Parse({"--root", "--delay", "1000", "--misailnum", "256", "--no-markers",
                          "--seed", "4294967295", "--display", ":3", "--fps"});
  ASSERT_TRUE(P.Ok) << P.Error;
  EXPECT_EQ(P.Options.DelayMicroseconds, 1000);
  EXPECT_EQ(P.Options.MisailNum, 256);
  EXPECT_EQ(P.Options.Markers, false);
  EXPECT_TRUE(P.Options.Fps);
  EXPECT_EQ(P.Options.Seed, 4294967295u);
  EXPECT_EQ(P.Options.Display, ":3");

  const Parsed Defaults = Parse({"--window"});
  ASSERT_TRUE(Defaults.Ok);
  // Left unset, the delay is 10000 and MisailNum, Markers, Fps and Seed all test false.
  EXPECT_EQ(Defaults.Options.DelayMicroseconds, 10000);
  EXPECT_FALSE(Defaults.Options.MisailNum);
  EXPECT_FALSE(Defaults.Options.Markers);
  EXPECT_FALSE(Defaults.Options.Fps);
  EXPECT_FALSE(Defaults.Options.Seed);

  const Parsed Low = Parse({"-delay", "1000000", "-misailnum", "10", "-seed", "0"});
  ASSERT_TRUE(Low.Ok) << Low.Error;
  EXPECT_EQ(Low.Options.DelayMicroseconds, 1000000);
  EXPECT_EQ(Low.Options.MisailNum, 10);
  EXPECT_EQ(Low.Options.Seed, 0u);
}

// Markers stays empty unless named, and the last of --markers and --no-markers decides, wherever
// the mode option stands.
TEST(X11Options, TheLastMarkerOptionWins) {
  struct Case {
    std::vector<const char *> Args;
    std::optional<bool> Markers;
  } Cases[] = {
      {{"--root"}, std::nullopt},
      {{"--root", "--markers"}, true},
      {{"--root", "-no-markers"}, false},
      {{"--no-markers", "--root", "--markers"}, true},
      {{"--markers", "--no-markers", "--root"}, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(Joined(C.Args));
    const Parsed P = Parse(C.Args);
    ASSERT_TRUE(P.Ok) << P.Error;
    EXPECT_EQ(P.Options.Markers, C.Markers);
  }
}

// Scale 0 stands for automatic. 'auto' is the only word accepted and is case-sensitive, and
// numbers must be whole, unpadded and 1 to 8, even when too long for any integer. Each rejection
// exits with status 2 and quotes the text given.
TEST(X11Options, ScaleIsAutoOrAWholeNumberUpToEightAndTheLastOneWins) {
  struct Case {
    std::vector<const char *> Args;
    int32_t Scale;  // 0: automatic
  } Cases[] = {
      {{"--root"}, 0},
      {{"--scale", "1"}, 1},
      {{"-scale", "8"}, 8},
      {{"--scale", "auto"}, 0},
      {{"--scale", "3", "--root"}, 3},
      {{"--scale", "2", "--scale", "auto"}, 0},
      {{"--scale", "auto", "--scale", "5"}, 5},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(Joined(C.Args));
    const Parsed P = Parse(C.Args);
    ASSERT_TRUE(P.Ok) << P.Error;
    EXPECT_EQ(P.Options.Scale, C.Scale);
  }
  for (const char *Bad : {"0", "9", "-1", "1.5", "2x", "Auto", "", " 2", "99999999999999999999"}) {
    SCOPED_TRACE(Bad);
    const Parsed P = Parse({"--root", "--scale", Bad});
    ASSERT_FALSE(P.Ok);
    EXPECT_EQ(P.Options.ErrorStatus, 2);
    EXPECT_EQ(
        P.Error,
        std::string("--scale: expected 'auto' or a whole number from 1 to 8, got '") + Bad + "'");
  }
  // A --scale with nothing after it gets its own message instead of the range one.
  const Parsed Missing = Parse({"--scale"});
  ASSERT_FALSE(Missing.Ok);
  EXPECT_EQ(Missing.Error, "--scale needs a value");
}

// The settings file rules in the saver's own window and under the Windows switches; in a
// window it is given, XScreenSaver's options do.
TEST(X11Options, TheSettingsFileServesOnlyTheSaversOwnModes) {
  // The file applies with no mode, --window, --fullscreen, the Windows switches and --help; --root
  // or --window-id, alone or together, leave it unused.
  struct Case {
    std::vector<const char *> Args;
    bool UsesFile;
  } Cases[] = {
      {{}, true},          {{"--window"}, true},          {{"--fullscreen"}, true},
      {{"/s"}, true},      {{"/p", "4242"}, true},        {{"/c"}, true},
      {{"--root"}, false}, {{"--window-id", "5"}, false}, {{"--root", "--window-id", "5"}, false},
      {{"--help"}, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(Joined(C.Args));
    const Parsed P = Parse(C.Args);
    ASSERT_TRUE(P.Ok) << P.Error;
    EXPECT_EQ(UsesSettingsFile(P.Options), C.UsesFile);
  }
}

// Status 2 marks errors in the dash style, and 255 a bad first argument in the Windows style,
// where a single-dash word counts but a double-dash one does not. A Windows switch after a dash
// option is a status-2 error, and /p needs exactly one id as a separate argument, so /p:1234
// fails.
TEST(X11Options, BadInputGetsOneLineAndItsStatus) {
  struct Case {
    std::vector<const char *> Args;
    int Status;
    const char *Mentions;
  } Cases[] = {
      {{"--frobnicate"}, 2, "--frobnicate"},
      {{"--window", "extra"}, 2, "extra"},
      {{"--window-id"}, 2, "needs a value"},
      {{"--window-id", "banana"}, 2, "banana"},
      {{"--window-id", ""}, 2, "window id"},
      {{"--window-id", "0x"}, 2, "0x"},
      {{"--window-id", "0x1g"}, 2, "0x1g"},
      {{"--window-id", "-5"}, 2, "-5"},
      {{"--window-id", "4294967296"}, 2, "4294967296"},
      {{"--window-id", "0x100000000"}, 2, "0x100000000"},
      {{"--delay", "999"}, 2, "1000"},
      {{"--delay", "1000001"}, 2, "1000000"},
      {{"--delay", "10ms"}, 2, "10ms"},
      {{"--misailnum", "9"}, 2, "10 to 256"},
      {{"--misailnum", "257"}, 2, "10 to 256"},
      {{"--seed", "-1"}, 2, "-1"},
      {{"--seed", "4294967296"}, 2, "4294967296"},
      {{"--seed", "99999999999999999999999"}, 2, "9999"},
      {{"--display", ""}, 2, "display"},
      {{"--root", "--window"}, 2, "cannot be combined"},
      {{"--fullscreen", "--window-id", "5"}, 2, "cannot be combined"},
      {{"--window", "/s"}, 2, "/s"},
      // A first argument in the Windows style is judged by the Windows table: -1.
      {{"/x"}, 255, "/x"},
      {{"/"}, 255, "/"},
      {{"-"}, 255, "-"},
      {{"-frobnicate"}, 255, "-frobnicate"},
      {{"/p"}, 255, "exactly one window id"},
      {{"/p", "1", "2"}, 255, "exactly one window id"},
      {{"/p:1234"}, 255, "exactly one window id"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(Joined(C.Args));
    const Parsed P = Parse(C.Args);
    ASSERT_FALSE(P.Ok);
    EXPECT_EQ(P.Options.ErrorStatus, C.Status);
    EXPECT_NE(P.Error.find(C.Mentions), std::string::npos) << P.Error;
    // A newline anywhere in the message fails the case.
    EXPECT_EQ(P.Error.find('\n'), std::string::npos) << P.Error;
    EXPECT_FALSE(P.Error.empty());
  }
}

// The messages name the option as written and what it takes, worded as tolvane-sim
// words its own.
TEST(X11Options, MessagesNameTheOptionAsWrittenAndWhatItTakes) {
  // Each message is compared whole. Range errors read 'option: expected ..., got 'value'', absent
  // values read 'option needs ...', and unknown or extra words end with '(try --help)'. The option
  // keeps the dashes it was written with.
  struct Case {
    std::vector<const char *> Args;
    const char *Error;
  } Cases[] = {
      {{"--delay", "999"}, "--delay: expected a whole number from 1000 to 1000000, got '999'"},
      {{"-misailnum", "257"}, "-misailnum: expected a whole number from 10 to 256, got '257'"},
      {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 4294967295, got '-1'"},
      {{"--window-id", "+5"}, "--window-id: expected a window id (decimal or 0x-hex), got '+5'"},
      {{"--display", ""}, "--display needs a display name"},
      {{"--root", "-delay"}, "-delay needs a value"},
      {{"--root", "--frobnicate"}, "unknown option '--frobnicate' (try --help)"},
      {{"--root", "extra"}, "unexpected argument 'extra' (try --help)"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(Joined(C.Args));
    const Parsed P = Parse(C.Args);
    ASSERT_FALSE(P.Ok);
    EXPECT_EQ(P.Error, C.Error);
  }
}

// argc bounds what is read: the null after --root is never reached, and argc 0 with a null argv
// parses as no arguments.
TEST(X11Options, NullArgumentsAreNoCrash) {
  const char *const WithNull[] = {"tolvane", "--root", nullptr};
  X11Options O;
  std::string Error;
  EXPECT_TRUE(ParseX11Options(2, WithNull, O, Error));
  EXPECT_EQ(O.Mode, X11Mode::Root);
  X11Options Empty;
  EXPECT_TRUE(ParseX11Options(0, nullptr, Empty, Error));
  EXPECT_EQ(Empty.Mode, X11Mode::Default);
}

// XScreenSaver builds the command line from tolvane.xml: every argument it can produce,
// at each end of each slider, must be one the saver takes.
TEST(X11Options, TheXScreenSaverDescriptionAsksOnlyForWhatTheSaverTakes) {
  // The test fails, not skips, when the description cannot be opened.
  std::ifstream In(TOLVANE_XML);
  ASSERT_TRUE(In) << TOLVANE_XML;
  std::stringstream Text;
  Text << In.rdbuf();
  const std::string Xml = Text.str();
  // Returns the quoted value of Name in one element, or an empty string when absent; the leading
  // whitespace makes Name match only a whole attribute name, not the tail of a longer one.
  auto Attribute = [](const std::string &Element, const std::string &Name) {
    const std::regex Pattern("\\s" + Name + "=\"([^\"]*)\"");
    std::smatch M;
    return std::regex_search(Element, M, Pattern) ? M[1].str() : std::string();
  };
  std::vector<std::string> Fixed;                   // the command and the booleans' arguments
  std::vector<std::array<std::string, 3>> Sliders;  // the argument at low, default, high
  const std::regex ElementPattern("<(command|number|boolean)\\b[^>]*>");
  // Each number element's arg holds a % that is replaced by its low, default and high attribute in
  // turn. Command and boolean elements give whichever of arg, arg-set and arg-unset they carry.
  for (std::sregex_iterator I(Xml.begin(), Xml.end(), ElementPattern), End; I != End; ++I) {
    const std::string Element = I->str();
    if (I->str(1) == "number") {
      const std::string Arg = Attribute(Element, "arg");
      ASSERT_NE(Arg.find('%'), std::string::npos) << Element;
      std::array<std::string, 3> At;
      const char *Ends[] = {"low", "default", "high"};
      for (int K = 0; K < 3; ++K)
        At[K] = std::regex_replace(Arg, std::regex("%"), Attribute(Element, Ends[K]));
      Sliders.push_back(At);
    } else {
      for (const char *Name : {"arg", "arg-set", "arg-unset"})
        if (!Attribute(Element, Name).empty()) Fixed.push_back(Attribute(Element, Name));
    }
  }
  ASSERT_EQ(Sliders.size(), 2u);  // delay and enemy limit
  ASSERT_EQ(Fixed.size(), 3u);    // --root, --fps and --no-markers
  for (int K = 0; K < 3; ++K) {
    // K 0 builds the line with every slider at its low end, 1 at its default and 2 at its high
    // end, each after the three fixed arguments.
    std::string Line = Fixed[0] + " " + Fixed[1] + " " + Fixed[2];
    for (const auto &S : Sliders) Line += " " + S[K];
    SCOPED_TRACE(Line);
    std::vector<std::string> Words;
    std::istringstream Split(Line);
    for (std::string W; Split >> W;) Words.push_back(W);
    std::vector<const char *> Args;
    // The pointers point into Words, which is not changed again before Parse, so they stay valid.
    for (const std::string &W : Words) Args.push_back(W.c_str());
    const Parsed P = Parse(Args);
    ASSERT_TRUE(P.Ok) << P.Error;
    EXPECT_EQ(P.Options.Mode, X11Mode::Root);
    EXPECT_EQ(P.Options.Markers, false);
    EXPECT_TRUE(P.Options.Fps);
    EXPECT_TRUE(P.Options.MisailNum.has_value());
  }

  // The pixel scale's menu: automatic (no argument) first, then each fixed scale once.
  std::vector<int32_t> Scales;
  int Automatic = 0;
  const std::regex OptionPattern("<option\\b[^>]*>");
  // Each option of the scale menu is parsed after --root. The one without arg-set is the automatic
  // choice and must come before every fixed scale.
  for (std::sregex_iterator I(Xml.begin(), Xml.end(), OptionPattern), End; I != End; ++I) {
    const std::string Arg = Attribute(I->str(), "arg-set");
    if (Arg.empty()) {
      EXPECT_TRUE(Scales.empty()) << "the automatic choice comes first: " << I->str();
      ++Automatic;
      continue;
    }
    std::vector<std::string> Words{"--root"};
    std::istringstream Split(Arg);
    for (std::string W; Split >> W;) Words.push_back(W);
    std::vector<const char *> Args;
    for (const std::string &W : Words) Args.push_back(W.c_str());
    const Parsed P = Parse(Args);
    ASSERT_TRUE(P.Ok) << Arg << ": " << P.Error;
    Scales.push_back(P.Options.Scale);
  }
  EXPECT_EQ(Automatic, 1);
  // The fixed choices must be 1 to 8, each once, in rising order.
  EXPECT_EQ(Scales, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Every option the parser takes is named in the usage lines at the top and described
// below them, --help and --version included.
TEST(X11Options, TheUsageNamesEveryOption) {
  // The usage is split where the description opens. Each option must appear in the synopsis above
  // it, and below it indented two spaces at a line start.
  const std::string Usage = X11Usage();
  const size_t Described = Usage.find("\nA missile-defence");
  ASSERT_NE(Described, std::string::npos);
  const std::string Synopsis = Usage.substr(0, Described), Body = Usage.substr(Described);
  struct Option {
    const char *Name, *Value;  // Value: a valid one, or null for a flag
  } Every[] = {{"--window", nullptr},     {"--root", nullptr},       {"--window-id", "5"},
               {"--fullscreen", nullptr}, {"--delay", "10000"},      {"--misailnum", "100"},
               {"--markers", nullptr},    {"--no-markers", nullptr}, {"--fps", nullptr},
               {"--seed", "7"},           {"--scale", "2"},          {"--display", ":0"},
               {"--help", nullptr},       {"--version", nullptr}};
  // Each entry is also parsed alone with its sample value, so an option named in the help but
  // unknown to the parser fails.
  for (const auto &[Name, Value] : Every) {
    SCOPED_TRACE(Name);
    // A name followed by a space, "]", "|" or a line end, so "--window" is not found
    // inside "--window-id".
    const std::regex Whole(std::string("(^|[\\s\\[|])") + Name + "([\\s\\]|,]|$)");
    EXPECT_TRUE(std::regex_search(Synopsis, Whole)) << "not in the usage lines";
    EXPECT_TRUE(std::regex_search(Body, std::regex("\n  " + std::string(Name) + "[ ,]")))
        << "not described";
    std::vector<const char *> Args{Name};
    if (Value) Args.push_back(Value);
    const Parsed P = Parse(Args);
    EXPECT_TRUE(P.Ok) << "the parser does not take it: " << P.Error;
  }
}

// Wayland: which runs go to a compositor, and its two modes of its own.
TEST(WaylandOptions, WhichRunsGoToWayland) {
  // PicksWayland takes the parsed options and the WAYLAND_DISPLAY value, null when unset.
  // --wayland and --background pick Wayland even with no name. --fullscreen, --window and /s pick
  // it only with a non-empty name. --root, --window-id, --help and any run naming an X display
  // stay on X11.
  struct Case {
    std::vector<const char *> Args;
    const char *WaylandDisplay;
    bool Wayland;
  } Cases[] = {
      {{"--wayland"}, nullptr, true},             // asked for: even with no compositor named
      {{"--background"}, "", true},
      {{"--fullscreen"}, "wayland-1", true},      // under Wayland, full screen is the saver there
      {{"--fullscreen"}, nullptr, false},
      {{"--fullscreen"}, "", false},              // set but empty names none
      {{"--window"}, "wayland-1", true},
      {{"--window"}, nullptr, false},
      {{"/s"}, "wayland-1", true},                // the Windows switch for full screen
      {{"--root"}, "wayland-1", false},           // X11-only modes stay on X11
      {{"--window-id", "0x400001"}, "wayland-1", false},
      {{"--root", "--window-id", "7"}, "wayland-1", false},
      {{"--fullscreen", "--display", ":1"}, "wayland-1", false},  // an X display asked for
      {{"--help"}, "wayland-1", false},
  };
  for (const Case &C : Cases) {
    std::string Line;
    for (const char *A : C.Args) Line += std::string(A) + " ";
    SCOPED_TRACE(Line + "WAYLAND_DISPLAY=" + (C.WaylandDisplay ? C.WaylandDisplay : "(unset)"));
    const Parsed P = Parse(C.Args);
    ASSERT_TRUE(P.Ok) << P.Error;
    EXPECT_EQ(PicksWayland(P.Options, C.WaylandDisplay), C.Wayland);
  }
  // No argument at all: a window, wherever there is somewhere to show it.
  X11Options None;
  // Default-constructed options, as from no arguments, follow the --window rule.
  EXPECT_TRUE(PicksWayland(None, "wayland-0"));
  EXPECT_FALSE(PicksWayland(None, nullptr));
}

TEST(WaylandOptions, TheNewModesParseAndExcludeTheOthers) {
  // --wayland and --background set modes of their own that combine with run options but not with
  // another mode.
  EXPECT_EQ(Parse({"--wayland", "--seed", "3"}).Options.Mode, X11Mode::Wayland);
  EXPECT_EQ(Parse({"-background", "--no-markers"}).Options.Mode, X11Mode::Background);
  for (const auto &Args : std::vector<std::vector<const char *>>{
           {"--wayland", "--root"}, {"--background", "--window"}, {"--wayland", "--background"}}) {
    const Parsed P = Parse(Args);
    EXPECT_FALSE(P.Ok) << Args[0] << " " << Args[1];
    EXPECT_NE(P.Error.find("cannot be combined"), std::string::npos) << P.Error;
  }
  // Both keep the settings file, as the X11 saver's own full screen does.
  EXPECT_TRUE(UsesSettingsFile(Parse({"--wayland"}).Options));
  EXPECT_TRUE(UsesSettingsFile(Parse({"--background"}).Options));
  const std::string &Usage = X11Usage();
  // The usage must describe both as options at a line start and name WAYLAND_DISPLAY.
  for (const char *Name : {"\n  --wayland ", "\n  --background ", "WAYLAND_DISPLAY"})
    EXPECT_NE(Usage.find(Name), std::string::npos) << Name;
}
