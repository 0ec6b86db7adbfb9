// tolvane run as XScreenSaver or a user runs it, on an Xvfb of the test's own: what it
// draws, how each mode ends, its errors and its settings file.
#include <gtest/gtest.h>
// After gtest: Xlib defines None, Status and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "display/pictures.h"
#include "tests/x11/x11_test_support.h"

namespace {

constexpr unsigned long Background = 0x123456;  // no palette colour: shows what was not drawn
// A window id no client of a fresh server holds: the 255th client's range.
constexpr const char *NoSuchWindow = "0x1ffffff0";

std::string Hex(unsigned long Id) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%lx", Id);
  return Text;
}

using TEnv = std::map<std::string, std::optional<std::string>>;

// The saver's environment: this test's display (DisplayName, else the default server),
// no Wayland compositor, and a settings directory of its own.
TEnv SaverEnv(const std::string &ConfigDir, const std::string &DisplayName = {}) {
  return {{"DISPLAY", DisplayName.empty() ? TXvfb::Get().Name() : DisplayName},
          {"XDG_CONFIG_HOME", ConfigDir},
          {"HOME", ConfigDir},
          {"XSCREENSAVER_WINDOW", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt}};  // X11 even inside a Wayland session
}

Window MakeWindow(Display *D, int Width, int Height) {
  const Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, unsigned(Width),
                                       unsigned(Height), 0, Background, Background);
  XMapWindow(D, W);
  XSync(D, False);
  return W;
}

bool InPalette(uint32_t Rgb) {
  for (TColor C : Palette16)
    if ((C & 0xFFFFFF) == Rgb) return true;
  return false;
}

int CountIf(const TPixels &P, int Rows, const std::function<bool(uint32_t)> &Test) {
  int N = 0;
  for (int Y = 0; Y < Rows && Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X) N += Test(P.At(X, Y));
  return N;
}

// Sprites: lit pixels above the markers' rows.
int SpritePixels(const TPixels &P) {
  return CountIf(P, P.Height - 10, [](uint32_t C) { return C != 0 && C != Background; });
}

// The markers' top-left corners for a field of Width x Height: launchers at the middle
// and a third of the width either side, markers standing on the bottom edge.
std::vector<std::pair<int, int>> MarkerCorners(int Width, int Height) {
  const int C = Width / 2, L = C - Width / 3, R = C + Width / 3;
  return {{L - 4, Height - 8}, {C - 4, Height - 8}, {R - 4, Height - 8}};
}

bool AllMarkers(const TPixels &P) {
  for (auto [X, Y] : MarkerCorners(P.Width, P.Height))
    if (!MarkerAt(P, X, Y)) return false;
  return true;
}

// The markers of a window of Width x Height real pixels drawn at Scale: those of the
// logical field, Width / Scale x Height / Scale, each pixel a Scale x Scale block.
bool AllMarkersAt(const TPixels &P, int Scale) {
  for (auto [X, Y] : MarkerCorners(P.Width / Scale, P.Height / Scale))
    if (!MarkerAt(P, X * Scale, Y * Scale, Scale)) return false;
  return true;
}

// Whether every aligned Scale x Scale block of the logical field's real pixels is of one
// colour.
bool BlocksUniform(const TPixels &P, int Scale) {
  for (int Y = 0; Y < P.Height / Scale * Scale; ++Y)
    for (int X = 0; X < P.Width / Scale * Scale; ++X)
      if (P.At(X, Y) != P.At(X / Scale * Scale, Y / Scale * Scale)) return false;
  return true;
}

// Sprites at a scale: lit pixels above the markers' rows.
int SpritePixelsAt(const TPixels &P, int Scale) {
  return CountIf(P, P.Height - 10 * Scale, [](uint32_t C) { return C != 0 && C != Background; });
}

int NotInPalette(const TPixels &P) {
  return CountIf(P, P.Height, [](uint32_t C) { return !InPalette(C); });
}

std::vector<Window> TopWindows(Display *D) {
  Window RootReturn, Parent, *Children = nullptr;
  unsigned Count = 0;
  std::vector<Window> List;
  if (XQueryTree(D, DefaultRootWindow(D), &RootReturn, &Parent, &Children, &Count)) {
    List.assign(Children, Children + Count);
    XFree(Children);
  }
  return List;
}

// The saver's own windows: mapped and titled "Tolvane", override-redirect or not, in
// stacking order from the bottom.
std::vector<Window> SaverWindows(Display *D, bool OverrideRedirect) {
  std::vector<Window> Found;
  for (Window W : TopWindows(D)) {
    XWindowAttributes A;
    if (!XGetWindowAttributes(D, W, &A) || A.map_state != IsViewable ||
        bool(A.override_redirect) != OverrideRedirect)
      continue;
    char *Name = nullptr;
    const bool Ours = XFetchName(D, W, &Name) && Name && std::string(Name) == "Tolvane";
    if (Name) XFree(Name);
    if (Ours) Found.push_back(W);
  }
  return Found;
}

Window FindSaverWindow(Display *D, bool OverrideRedirect) {
  const std::vector<Window> Found = SaverWindows(D, OverrideRedirect);
  return Found.empty() ? 0 : Found.front();
}

// xdotool on DisplayName, else on the default server.
void Xdotool(const std::vector<std::string> &Args, const std::string &DisplayName = {}) {
  std::vector<std::string> Command{"xdotool"};
  Command.insert(Command.end(), Args.begin(), Args.end());
  const TRun R = RunProgram(
      Command, {{"DISPLAY", DisplayName.empty() ? TXvfb::Get().Name() : DisplayName}}, 5000);
  ASSERT_TRUE(R.Ended && R.ExitStatus == 0) << "xdotool failed: " << R.Err;
}

void SendMotion(Display *D, Window W, int X, int Y) {
  XEvent E{};
  E.xmotion.type = MotionNotify;
  E.xmotion.display = D;
  E.xmotion.window = W;
  E.xmotion.root = DefaultRootWindow(D);
  E.xmotion.x = E.xmotion.x_root = X;
  E.xmotion.y = E.xmotion.y_root = Y;
  E.xmotion.same_screen = True;
  XSendEvent(D, W, False, PointerMotionMask, &E);
  XSync(D, False);
}

// Ends the saver as XScreenSaver does, by a signal, and checks that it died of that
// signal, after its clean-up, within 5 s. A saver that outlives it is a fatal failure:
// call through ASSERT_NO_FATAL_FAILURE.
void EndBySignal(TChild &Saver, int Signal = SIGTERM) {
  kill(Saver.Pid(), Signal);
  ASSERT_TRUE(Saver.Wait(5000)) << "still running 5 s after signal " << Signal;
  EXPECT_EQ(Saver.ExitStatus(), 128 + Signal) << "not ended by the signal. " << Saver.Err();
}

void ExpectOneLineError(const TRun &R) {
  EXPECT_TRUE(R.Ended);
  EXPECT_EQ(R.Err.rfind("tolvane: ", 0), 0u) << R.Err;
  EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
  EXPECT_EQ(R.Out, "");
}

}  // namespace

TEST(X11Saver, WindowIdDrawsTheFieldAndEndsWithItsWindow) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("window-id");
  const Window Win = MakeWindow(D, 400, 300);
  TChild Saver({TOLVANE, "--window-id", Hex(Win), "--seed", "7", "--misailnum", "256"},
               SaverEnv(Dir));

  // The first frame: the whole window black, with the three markers on the ground line.
  TPixels P;
  ASSERT_TRUE(WaitFor([&] { return AllMarkers(P = ReadPixels(D, Win, 400, 300)); }, 5000))
      << Saver.Err();
  EXPECT_TRUE(MarkerAt(P, 63, 292) && MarkerAt(P, 196, 292) && MarkerAt(P, 329, 292));
  EXPECT_EQ(CountIf(P, 300, [](uint32_t C) { return !InPalette(C); }), 0)
      << "every pixel black or a palette colour: nothing of the window's own background left";

  // Then the battle: sprites in the palette's colours.
  ASSERT_TRUE(WaitFor([&] { return SpritePixels(P = ReadPixels(D, Win, 400, 300)) > 200; }, 5000));
  EXPECT_EQ(CountIf(P, 300, [](uint32_t C) { return !InPalette(C); }), 0);

  // An exposure repaints as a window system does: black and the markers.
  XClearArea(D, Win, 0, 0, 0, 0, True);
  XSync(D, False);
  EXPECT_TRUE(WaitFor(
      [&] {
        P = ReadPixels(D, Win, 400, 300);
        return AllMarkers(P) && CountIf(P, 300, [](uint32_t C) { return C == Background; }) == 0;
      },
      5000));

  XDestroyWindow(D, Win);
  XSync(D, False);
  ASSERT_TRUE(Saver.Wait(5000)) << "the saver outlived its window";
  EXPECT_EQ(Saver.ExitStatus(), 0) << Saver.Err();
  EXPECT_EQ(Saver.Err(), "");
  EXPECT_FALSE(FileExists(Dir + "/Tolvane.ini")) << "a given window never writes the file";
  std::filesystem::remove_all(Dir);
}

TEST(X11Saver, WindowModeResetsOnResizeAndEndsWhenTheWindowManagerClosesIt) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("window");
  TChild Saver({TOLVANE, "--window", "--seed", "4"}, SaverEnv(Dir));

  Window Win = 0;
  ASSERT_TRUE(WaitFor([&] { return (Win = FindSaverWindow(D, false)) != 0; }, 5000)) << Saver.Err();
  TPixels P;
  ASSERT_TRUE(WaitFor([&] { return AllMarkers(P = ReadPixels(D, Win, 640, 480)); }, 5000));
  XClassHint Class;
  ASSERT_TRUE(XGetClassHint(D, Win, &Class));
  EXPECT_STREQ(Class.res_name, "tolvane");
  EXPECT_STREQ(Class.res_class, "Tolvane");
  XFree(Class.res_name);
  XFree(Class.res_class);
  const Atom Protocols = XInternAtom(D, "WM_PROTOCOLS", False);
  const Atom Delete = XInternAtom(D, "WM_DELETE_WINDOW", False);

  // A smaller window: a new battle on a new ground line.
  XResizeWindow(D, Win, 500, 300);
  XSync(D, False);
  EXPECT_TRUE(WaitFor([&] { return AllMarkers(P = ReadPixels(D, Win, 500, 300)); }, 5000));
  EXPECT_TRUE(MarkerAt(P, 80, 292) && MarkerAt(P, 246, 292) && MarkerAt(P, 412, 292));
  EXPECT_TRUE(Saver.Running());

  XEvent Close{};
  Close.xclient.type = ClientMessage;
  Close.xclient.window = Win;
  Close.xclient.message_type = Protocols;
  Close.xclient.format = 32;
  Close.xclient.data.l[0] = long(Delete);
  Close.xclient.data.l[1] = CurrentTime;
  XSendEvent(D, Win, False, NoEventMask, &Close);
  XSync(D, False);
  ASSERT_TRUE(Saver.Wait(5000));
  EXPECT_EQ(Saver.ExitStatus(), 0) << Saver.Err();
  EXPECT_EQ(ReadFile(Dir + "/Tolvane.ini"), "100\r\n1\r\n") << "the defaults, saved on a clean end";
  std::filesystem::remove_all(Dir);
}

TEST(X11Saver, FullscreenEndsOnAKeyAButtonOrAMoveButNotOnAMoveToItsStart) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  struct Case {
    const char *What;
    std::function<void(Window)> End;
  } Cases[] = {
      {"a key",
       [](Window) {
         Xdotool({"key", "x"});
       }},
      {"a button",
       [](Window) {
         Xdotool({"click", "3"});
       }},
      {"the pointer one pixel right",
       [](Window) {
         Xdotool({"mousemove", "201", "150"});
       }},
      {"a move event one pixel down", [D](Window W) { SendMotion(D, W, 200, 151); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    XWarpPointer(D, None, DefaultRootWindow(D), 0, 0, 0, 0, 200, 150);
    XSync(D, False);
    const std::string Dir = MakeTempDir("fullscreen");
    TChild Saver({TOLVANE, "--fullscreen", "--seed", "3"}, SaverEnv(Dir));

    Window Win = 0;
    ASSERT_TRUE(WaitFor([&] { return (Win = FindSaverWindow(D, true)) != 0; }, 5000))
        << Saver.Err();
    ASSERT_TRUE(WaitFor([&] { return AllMarkers(ReadPixels(D, Win, 1024, 768)); }, 5000));
    XWindowAttributes A;
    ASSERT_TRUE(XGetWindowAttributes(D, Win, &A));
    EXPECT_EQ(A.x, 0);
    EXPECT_EQ(A.y, 0);
    EXPECT_EQ(A.width, 1024);
    EXPECT_EQ(A.height, 768);

    // A move event at the start position does nothing. The saver takes events in
    // order, so once it has repainted the marker this exposure cleared, it has taken
    // the move before it.
    SendMotion(D, Win, 200, 150);
    XClearArea(D, Win, 508, 760, 8, 8, True);
    XSync(D, False);
    EXPECT_TRUE(WaitFor([&] { return MarkerAt(ReadPixels(D, Win, 1024, 768), 508, 760); }, 5000));
    EXPECT_TRUE(Saver.Running());

    C.End(Win);
    ASSERT_TRUE(Saver.Wait(5000)) << "still running";
    EXPECT_EQ(Saver.ExitStatus(), 0) << Saver.Err();
    EXPECT_EQ(ReadFile(Dir + "/Tolvane.ini"), "100\r\n1\r\n");
    std::filesystem::remove_all(Dir);
  }
}

// What the markers' rows hold: lit pixels where no sprite has come yet.
int LitInMarkerRows(const TPixels &P) {
  int Lit = 0;
  for (int Y = P.Height - 8; Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X) Lit += P.At(X, Y) != 0;
  return Lit;
}

// In its own window and under the Windows switches the settings file holds the settings:
// read at the start and saved at a clean end, unless this run overrode them. A stop
// signal ends the run cleanly, then the process dies of it, as XScreenSaver expects.
TEST(X11Saver, OwnModesKeepTheSettingsFileAndDieOfTheStopSignal) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  struct Case {
    std::optional<std::string> Before;
    std::vector<std::string> Args;  // "WIN": the test's window
    int Signal;
    std::optional<std::string> After;  // nullopt: no file
    bool Markers;                      // in the test's window
  } Cases[] = {
      {std::nullopt, {"/p", "WIN"}, SIGTERM, "100\r\n1\r\n", true},
      {" 37\n5", {"/P", "WIN"}, SIGINT, "37\r\n5\r\n", true},
      {"150\r\n0\r\n", {"/p", "WIN"}, SIGHUP, "150\r\n0\r\n", false},
      {"150\r\n0\r\n", {"--window", "--misailnum", "50"}, SIGTERM, "150\r\n0\r\n", false},
      {"200\r\n1\r\n", {"--window", "--no-markers"}, SIGTERM, "200\r\n1\r\n", false},
      {std::nullopt, {"-window", "-markers"}, SIGINT, std::nullopt, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << (C.Before ? *C.Before : "(no file)") << " " << C.Args[0]
                                    << " " << C.Args.back() << " signal " << C.Signal);
    const std::string Dir = MakeTempDir("settings");
    const std::string Ini = Dir + "/Tolvane.ini";
    if (C.Before) WriteFile(Ini, *C.Before);
    const Window Win = MakeWindow(D, 200, 100);
    std::vector<std::string> Args{TOLVANE};
    for (const std::string &A : C.Args) Args.push_back(A == "WIN" ? std::to_string(Win) : A);
    TChild Saver(Args, SaverEnv(Dir));

    if (C.Args[1] == "WIN") {
      // Ticks draw only after the first repaint: once sprites show, the markers are in.
      TPixels P;
      ASSERT_TRUE(
          WaitFor([&] { return SpritePixels(P = ReadPixels(D, Win, 200, 100)) > 50; }, 5000))
          << Saver.Err();
      if (C.Markers)
        EXPECT_TRUE(AllMarkers(P));
      else
        EXPECT_EQ(LitInMarkerRows(P), 0);
    } else {
      ASSERT_TRUE(WaitFor([&] { return FindSaverWindow(D, false) != 0; }, 5000)) << Saver.Err();
    }

    ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver, C.Signal));
    EXPECT_EQ(Saver.Err(), "");
    if (C.After)
      EXPECT_EQ(ReadFile(Ini), *C.After);
    else
      EXPECT_FALSE(FileExists(Ini));
    XDestroyWindow(D, Win);
    XSync(D, False);
    std::filesystem::remove_all(Dir);
  }
}

namespace {

// A display that takes connections and never answers: a listening socket on an unused
// display number, in the abstract namespace where Xlib looks first. Connections wait in
// its backlog, never accepted.
class TSilentDisplay {
 public:
  TSilentDisplay() {
    for (int Number = 900; Number < 1000 && FName.empty(); ++Number) {
      const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un Address{};
      Address.sun_family = AF_UNIX;
      const std::string Path = "/tmp/.X11-unix/X" + std::to_string(Number);
      std::memcpy(Address.sun_path + 1, Path.data(), Path.size());
      const socklen_t Size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + Path.size());
      if (bind(Fd, reinterpret_cast<sockaddr *>(&Address), Size) == 0 && listen(Fd, 4) == 0) {
        FFd = Fd;
        FName = ":" + std::to_string(Number);
      } else {
        close(Fd);
      }
    }
  }
  ~TSilentDisplay() {
    if (FFd >= 0) close(FFd);
  }
  const std::string &Name() const { return FName; }
  // Whether a client has connected (and waits to be accepted).
  bool Connected() const {
    pollfd P{FFd, POLLIN, 0};
    return poll(&P, 1, 0) == 1;
  }

 private:
  int FFd = -1;
  std::string FName;
};

}  // namespace

// XScreenSaver ends a saver by a signal and relies on it ending. Whatever the server does,
// never answering from the start or stopped in the middle of the run, a stop signal ends
// the saver within a second, by that signal; the settings file is left as it was.
TEST(X11Saver, AStopSignalEndsItWhenTheServerDoesNotAnswer) {
  const int Signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (const bool Stopped : {false, true}) {
    for (const int Signal : Signals) {
      SCOPED_TRACE(testing::Message() << (Stopped ? "a server stopped mid-run" : "a silent server")
                                      << ", signal " << Signal);
      const std::string Dir = MakeTempDir("unanswered");
      WriteFile(Dir + "/Tolvane.ini", "50\r\n0\r\n");
      std::optional<TSilentDisplay> Silent;
      TXvfb *Server = nullptr;
      if (Stopped) {
        Server = &TXvfb::Get();
        ASSERT_NE(Server->Connection(), nullptr);
      } else {
        Silent.emplace();
        ASSERT_FALSE(Silent->Name().empty()) << "no free display number";
      }
      const std::string DisplayName = Stopped ? Server->Name() : Silent->Name();
      TChild Saver({TOLVANE, "--fullscreen"}, SaverEnv(Dir, DisplayName));
      if (Stopped) {
        Display *D = Server->Connection();
        ASSERT_TRUE(WaitFor([&] { return FindSaverWindow(D, true) != 0; }, 5000)) << Saver.Err();
        kill(Server->Pid(), SIGSTOP);
      } else {
        ASSERT_TRUE(WaitFor([&] { return Silent->Connected(); }, 5000)) << Saver.Err();
      }
      // Long enough for the saver to be waiting on the server.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill(Saver.Pid(), Signal);
      const bool Ended = Saver.Wait(1000);
      if (Stopped) kill(Server->Pid(), SIGCONT);
      ASSERT_TRUE(Ended) << "still running a second after the signal";
      EXPECT_EQ(Saver.ExitStatus(), 128 + Signal) << Saver.Err();
      EXPECT_EQ(ReadFile(Dir + "/Tolvane.ini"), "50\r\n0\r\n");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir),
                              std::filesystem::directory_iterator()),
                1)
          << "a file left beside the settings";
      std::filesystem::remove_all(Dir);
    }
  }
}

// Drawn in a window it is given, as XScreenSaver runs it, the options over their
// defaults are the settings: a settings file saying 10 and 0 is neither read nor
// written. XScreenSaver's preview gives --window-id after --root.
TEST(X11Saver, InAGivenWindowTheOptionsAreTheSettings) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  const std::string File = "10\r\n0\r\n";
  struct Case {
    std::vector<std::string> Args;  // "WIN": the test's window
    bool ViaEnvironment;            // the window in $XSCREENSAVER_WINDOW
    bool Markers;
    bool ManyEnemies;  // the default limit 100, not 10
  } Cases[] = {
      {{"--root"}, true, true, true},
      {{"--window-id", "WIN"}, false, true, true},
      {{"--root", "--window-id", "WIN"}, false, true, true},
      {{"-window-id", "WIN", "-root"}, false, true, true},
      {{"--root", "--no-markers"}, true, false, true},
      {{"--root", "--misailnum", "10", "--markers"}, true, true, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Args[0] << " " << C.Args.back());
    const std::string Dir = MakeTempDir("given");
    const std::string Ini = Dir + "/Tolvane.ini";
    WriteFile(Ini, File);
    const auto Written = std::filesystem::last_write_time(Ini);
    const Window Win = MakeWindow(D, 400, 300);
    std::vector<std::string> Args{TOLVANE, "--seed", "11"};
    for (const std::string &A : C.Args) Args.push_back(A == "WIN" ? Hex(Win) : A);
    TEnv Env = SaverEnv(Dir);
    if (C.ViaEnvironment) Env["XSCREENSAVER_WINDOW"] = Hex(Win);
    TChild Saver(Args, Env);

    // About two seconds in: up to 96 enemies at the limit 100, at most 6 at 10.
    TPixels P;
    ASSERT_TRUE(WaitFor([&] { return SpritePixels(P = ReadPixels(D, Win, 400, 300)) > 50; }, 5000))
        << Saver.Err();
    if (C.Markers)
      EXPECT_TRUE(AllMarkers(P));
    else
      EXPECT_EQ(LitInMarkerRows(P), 0);
    int Most = 0;
    for (int I = 0; I < 20; ++I) {
      usleep(100 * 1000);
      Most = std::max(Most, SpritePixels(ReadPixels(D, Win, 400, 300)));
    }
    if (C.ManyEnemies)
      EXPECT_GT(Most, 4000) << "sprite pixels: fewer enemies than the default limit brings";
    else
      EXPECT_LT(Most, 3000) << "sprite pixels: more enemies than the limit 10 allows";

    ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
    EXPECT_EQ(ReadFile(Ini), File);
    EXPECT_EQ(std::filesystem::last_write_time(Ini), Written) << "the file was rewritten";
    XDestroyWindow(D, Win);
    XSync(D, False);
    std::filesystem::remove_all(Dir);
  }
}

// The settings file's folder is made when missing (a fresh account has no ~/.config),
// for this user alone.
TEST(X11Saver, SaveMakesAMissingConfigFolder) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  const std::string Home = MakeTempDir("home");
  const Window Win = MakeWindow(D, 200, 100);
  TEnv Env = SaverEnv(Home);
  Env["XDG_CONFIG_HOME"] = std::nullopt;
  TChild Saver({TOLVANE, "/p", std::to_string(Win)}, Env);
  ASSERT_TRUE(WaitFor([&] { return SpritePixels(ReadPixels(D, Win, 200, 100)) > 50; }, 5000))
      << Saver.Err();
  ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
  EXPECT_EQ(ReadFile(Home + "/.config/Tolvane.ini"), "100\r\n1\r\n");
  EXPECT_EQ(std::filesystem::status(Home + "/.config").permissions(),
            std::filesystem::perms::owner_all);
  XDestroyWindow(D, Win);
  XSync(D, False);
  std::filesystem::remove_all(Home);
}

// --fps: the tick rate and the CPU load in white text in the top-left corner, drawn over
// the battle after every tick and measured anew each second.
TEST(X11Saver, FpsShowsTheTickRateInTheTopLeftCorner) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("fps");
  const Window Win = MakeWindow(D, 400, 300);
  TChild Saver({TOLVANE, "--window-id", Hex(Win), "--seed", "11", "--fps"}, SaverEnv(Dir));
  // The two lines' cells: white letters on black, whatever the battle drew there.
  auto Text = [&](std::vector<uint32_t> &Cells) {
    const TPixels P = ReadPixels(D, Win, 400, 300);
    if (P.Empty()) return false;
    Cells.clear();
    int White = 0;
    for (int Y = 4; Y < 28; ++Y)
      for (int X = 4; X < 70; ++X) {
        const uint32_t C = P.At(X, Y);
        if (C != 0 && C != 0xFFFFFF) return false;
        White += C == 0xFFFFFF;
        Cells.push_back(C);
      }
    return White > 40;
  };
  std::vector<uint32_t> First, Later;
  ASSERT_TRUE(WaitFor([&] { return Text(First); }, 5000)) << Saver.Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(WaitFor([&] { return Text(Later); }, 2000));
  EXPECT_NE(First, Later) << "the first second's figures never came";
  ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
  XDestroyWindow(D, Win);
  XSync(D, False);
  std::filesystem::remove_all(Dir);
}

// A FIFO where the settings file belongs: the saver starts at once with the defaults
// instead of waiting for a writer, and its save on a clean stop leaves the FIFO be.
TEST(X11Saver, FifoInPlaceOfTheSettingsFileGivesTheDefaultsAndIsKept) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("fifo");
  const std::string Ini = Dir + "/Tolvane.ini";
  ASSERT_EQ(mkfifo(Ini.c_str(), 0600), 0);
  const Window Win = MakeWindow(D, 200, 100);
  TChild Saver({TOLVANE, "/p", std::to_string(Win)}, SaverEnv(Dir));

  TPixels P;
  ASSERT_TRUE(WaitFor([&] { return SpritePixels(P = ReadPixels(D, Win, 200, 100)) > 50; }, 5000))
      << "nothing drawn: is the saver waiting on the FIFO? " << Saver.Err();
  EXPECT_TRUE(AllMarkers(P));

  ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
  EXPECT_EQ(Saver.Err(), "");
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(Ini)));
  std::vector<std::string> Names;
  for (const auto &Entry : std::filesystem::directory_iterator(Dir))
    Names.push_back(Entry.path().filename().string());
  EXPECT_EQ(Names, std::vector<std::string>{"Tolvane.ini"}) << "nothing is saved beside it";
  XDestroyWindow(D, Win);
  XSync(D, False);
  std::filesystem::remove_all(Dir);
}

TEST(X11Saver, BadWindowsAndDisplaysGetOneLineAndAFailingStatus) {
  ASSERT_FALSE(TXvfb::Get().Name().empty());
  const std::string Dir = MakeTempDir("errors");
  struct Case {
    std::vector<std::string> Args;
    TEnv Env;  // over the test's display and settings directory
    int ExitStatus;
    const char *Mentions;
  } Cases[] = {
      {{"--window-id", "banana"}, {}, 2, "banana"},
      {{"--window-id", NoSuchWindow}, {}, 1, "no window 0x1ffffff0"},
      {{"/p", "abc"}, {}, 1, "no window 0x0"},
      {{"/p", "536870896"}, {}, 1, "no window 0x1ffffff0"},
      {{"--root"}, {{"XSCREENSAVER_WINDOW", "junk"}}, 1, "XSCREENSAVER_WINDOW"},
      {{"--root"}, {{"XSCREENSAVER_WINDOW", NoSuchWindow}}, 1, "no window 0x1ffffff0"},
      {{"--window"}, {{"DISPLAY", std::nullopt}}, 1, "DISPLAY is not set"},
      {{"--fullscreen"}, {{"DISPLAY", ""}}, 1, "DISPLAY is not set"},
      {{"--window"}, {{"DISPLAY", ":4093"}}, 1, "cannot open the X display ':4093'"},
      {{"--root", "--display", ":4094"}, {}, 1, "':4094'"},
      {{"/x"}, {}, 255, "/x"},
      {{"--delay", "5"}, {}, 2, "--delay"},
  };
  for (const Case &C : Cases) {
    std::vector<std::string> Args{TOLVANE};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    SCOPED_TRACE(testing::Message() << Args[1] << " " << (Args.size() > 2 ? Args[2] : ""));
    TEnv Env = SaverEnv(Dir);
    for (const auto &[Name, Value] : C.Env) Env[Name] = Value;
    const TRun R = RunProgram(Args, Env);
    ExpectOneLineError(R);
    EXPECT_EQ(R.ExitStatus, C.ExitStatus);
    EXPECT_NE(R.Err.find(C.Mentions), std::string::npos) << R.Err;
  }
  EXPECT_FALSE(FileExists(Dir + "/Tolvane.ini")) << "a failed start saves nothing";
  std::filesystem::remove_all(Dir);
}

TEST(X11Saver, SettingsPasswordAndHelpNeedNoDisplay) {
  const std::string Dir = MakeTempDir("switches");
  const std::string Ini = Dir + "/Tolvane.ini";
  const TEnv NoDisplay{{"DISPLAY", std::nullopt}, {"XDG_CONFIG_HOME", Dir}, {"HOME", Dir}};
  struct Case {
    std::vector<std::string> Args;
    std::optional<std::string> File;
    std::vector<std::string> Mentions;
  } Cases[] = {
      {{"/c"}, "150\r\n0\r\n", {"Settings file: " + Ini + "\n", "Enemy limit: 150", "hidden (0)"}},
      {{"-C:1234"}, "99\r\n7\r\n", {"Enemy limit: 99", "shown (7)"}},
      {{}, std::nullopt, {"not written yet", "Enemy limit: 100", "shown (1)"}},
      {{"settings"}, std::nullopt, {"Enemy limit: 100"}},
      {{"/a"}, std::nullopt, {"no saver password"}},
      {{"/A", "1234"}, std::nullopt, {"no saver password"}},
      {{"--help"}, std::nullopt, {"usage: tolvane", "--window-id"}},
      {{"-help"}, std::nullopt, {"usage: tolvane", "--window-id"}},
      {{"-h"}, std::nullopt, {"usage: tolvane", "--window-id"}},
      {{"--version"}, std::nullopt, {"tolvane " TOLVANE_VERSION "\n"}},
  };
  for (const Case &C : Cases) {
    std::vector<std::string> Args{TOLVANE};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    SCOPED_TRACE(Args.size() > 1 ? Args[1] : "(no argument)");
    std::filesystem::remove(Ini);
    if (C.File) WriteFile(Ini, *C.File);
    const TRun R = RunProgram(Args, NoDisplay);
    ASSERT_TRUE(R.Ended);
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    for (const std::string &M : C.Mentions) EXPECT_NE(R.Out.find(M), std::string::npos) << R.Out;
    if (C.File)
      EXPECT_EQ(ReadFile(Ini), *C.File) << "the settings are shown, not written";
    else
      EXPECT_FALSE(FileExists(Ini));
  }
  std::filesystem::remove_all(Dir);
}

// The pixel scale follows the screen's density: the Xft.dpi resource where it holds a
// number, else the size in millimetres the server reports; --scale overrides both. At
// scale S the window shows the battle of a field S times smaller, each pixel an S x S
// block, the markers on its ground line, the strip the field leaves over black.
TEST(X11Saver, TheScreensDensityPicksThePixelScale) {
  struct Case {
    const char *What;
    int Dpi;                // the server's; 0: Xvfb's own, 100
    const char *Resources;  // RESOURCE_MANAGER; null: none
    std::vector<std::string> Args;
    int Scale;
  } Cases[] = {
      {"a 192-dpi screen", 192, nullptr, {}, 2},
      {"--scale 1 over a 192-dpi screen", 192, nullptr, {"--scale", "1"}, 1},
      {"Xft.dpi 96 over a 192-dpi screen", 192, "Xft.dpi: 96\n", {}, 1},
      {"a bad Xft.dpi counts as unset", 192, "Xft.dpi: big\n", {}, 2},
      {"a 100-dpi screen", 0, nullptr, {}, 1},
      {"Xft.dpi 192 on a 100-dpi screen", 0, "Xft.dpi:\t192\n", {}, 2},
      {"Xft.dpi 288 among other resources",
       0,
       "*background: grey\nXft.dpi: 288\nXterm*font: 7x13\n",
       {},
       3},
      {"--scale 1 over Xft.dpi 192", 0, "Xft.dpi: 192\n", {"--scale", "1"}, 1},
      {"--scale auto over Xft.dpi 192", 0, "Xft.dpi: 192\n", {"--scale", "auto"}, 2},
      {"-scale 3 on a 100-dpi screen", 0, nullptr, {"-scale", "3"}, 3},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    TXvfb &Server = C.Dpi ? TXvfb::Get("1280x720x24", C.Dpi) : TXvfb::Get();
    Display *D = Server.Connection();
    ASSERT_NE(D, nullptr);
    const Window Root = DefaultRootWindow(D);
    if (C.Resources)
      XChangeProperty(D, Root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(C.Resources),
                      int(std::strlen(C.Resources)));
    else
      XDeleteProperty(D, Root, XA_RESOURCE_MANAGER);
    const std::string Dir = MakeTempDir("scale");
    // Odd sizes: at every scale but 1 the field leaves a strip right and below.
    const Window Win = MakeWindow(D, 401, 301);
    std::vector<std::string> Args{TOLVANE, "--window-id", Hex(Win), "--seed", "7"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    TChild Saver(Args, SaverEnv(Dir, Server.Name()));

    TPixels P;
    ASSERT_TRUE(
        WaitFor([&] { return AllMarkersAt(P = ReadPixels(D, Win, 401, 301), C.Scale); }, 5000))
        << Saver.Err();
    EXPECT_EQ(NotInPalette(P), 0) << "the window's own background left, the strip too";
    ASSERT_TRUE(WaitFor(
        [&] { return SpritePixelsAt(P = ReadPixels(D, Win, 401, 301), C.Scale) > 300; }, 5000));
    EXPECT_TRUE(BlocksUniform(P, C.Scale));
    if (C.Scale == 1) {
      EXPECT_FALSE(BlocksUniform(P, 2)) << "drawn at twice the size";
    }
    EXPECT_EQ(NotInPalette(P), 0);

    ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
    EXPECT_EQ(Saver.Err(), "");
    XDestroyWindow(D, Win);
    XDeleteProperty(D, Root, XA_RESOURCE_MANAGER);
    XSync(D, False);
    std::filesystem::remove_all(Dir);
  }
}

// Full screen at 192 dpi: the battle of a 640 x 360 field over the 1280 x 720 screen.
TEST(X11Saver, FullscreenAtTwiceShowsAFieldOfHalfTheScreen) {
  TXvfb &Server = TXvfb::Get("1280x720x24", 192);
  Display *D = Server.Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("fullscreen-2x");
  TChild Saver({TOLVANE, "--fullscreen", "--seed", "3"}, SaverEnv(Dir, Server.Name()));
  Window Win = 0;
  ASSERT_TRUE(WaitFor([&] { return (Win = FindSaverWindow(D, true)) != 0; }, 5000)) << Saver.Err();
  TPixels P;
  ASSERT_TRUE(WaitFor([&] { return AllMarkersAt(P = ReadPixels(D, Win, 1280, 720), 2); }, 5000));
  EXPECT_TRUE(MarkerAt(P, 2 * (107 - 4), 2 * 352, 2) && MarkerAt(P, 2 * (320 - 4), 2 * 352, 2) &&
              MarkerAt(P, 2 * (533 - 4), 2 * 352, 2));
  ASSERT_TRUE(
      WaitFor([&] { return SpritePixelsAt(P = ReadPixels(D, Win, 1280, 720), 2) > 2000; }, 5000));
  EXPECT_TRUE(BlocksUniform(P, 2));
  EXPECT_EQ(NotInPalette(P), 0);

  // An exposure repaints at the scale: black and the markers.
  XClearArea(D, Win, 600, 680, 100, 40, True);
  XSync(D, False);
  EXPECT_TRUE(WaitFor([&] { return MarkerAt(ReadPixels(D, Win, 1280, 720), 632, 704, 2); }, 5000));

  ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
  std::filesystem::remove_all(Dir);
}

// Its own window at 192 dpi opens at 640 x 480 pixels of the battle, as far as the screen
// holds them, and a resize starts a new battle on the new field at the same scale.
TEST(X11Saver, WindowAtTwiceOpensAtTwiceTheSizeAndKeepsTheScaleOnResize) {
  TXvfb &Server = TXvfb::Get("1280x720x24", 192);
  Display *D = Server.Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("window-2x");
  TChild Saver({TOLVANE, "--window", "--seed", "4"}, SaverEnv(Dir, Server.Name()));
  Window Win = 0;
  ASSERT_TRUE(WaitFor([&] { return (Win = FindSaverWindow(D, false)) != 0; }, 5000)) << Saver.Err();
  XWindowAttributes A;
  ASSERT_TRUE(XGetWindowAttributes(D, Win, &A));
  EXPECT_EQ(A.width, 1280);
  EXPECT_EQ(A.height, 720) << "960 rows do not fit the screen";
  ASSERT_TRUE(WaitFor([&] { return AllMarkersAt(ReadPixels(D, Win, 1280, 720), 2); }, 5000));

  XResizeWindow(D, Win, 501, 300);
  XSync(D, False);
  TPixels P;
  ASSERT_TRUE(WaitFor([&] { return AllMarkersAt(P = ReadPixels(D, Win, 501, 300), 2); }, 5000));
  // The field is 250 x 150: launchers at 125 and 83 either side.
  EXPECT_TRUE(MarkerAt(P, 2 * 38, 2 * 142, 2) && MarkerAt(P, 2 * 121, 2 * 142, 2) &&
              MarkerAt(P, 2 * 204, 2 * 142, 2));
  ASSERT_TRUE(
      WaitFor([&] { return SpritePixelsAt(P = ReadPixels(D, Win, 501, 300), 2) > 300; }, 5000));
  EXPECT_TRUE(BlocksUniform(P, 2));
  EXPECT_EQ(NotInPalette(P), 0);

  ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
  std::filesystem::remove_all(Dir);
}

// --fps at scale 2: the text is the X font's, in screen pixels, not blown up with the
// battle.
TEST(X11Saver, FpsTextStaysInScreenPixelsAtAScale) {
  TXvfb &Server = TXvfb::Get("1280x720x24", 192);
  Display *D = Server.Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("fps-2x");
  const Window Win = MakeWindow(D, 400, 300);
  TChild Saver({TOLVANE, "--window-id", Hex(Win), "--seed", "11", "--fps"},
               SaverEnv(Dir, Server.Name()));
  // The two lines' cells: white letters on black, with strokes one pixel wide.
  TPixels P;
  const auto Text = [&] {
    P = ReadPixels(D, Win, 400, 300);
    if (P.Empty()) return false;
    int White = 0;
    for (int Y = 4; Y < 28; ++Y)
      for (int X = 4; X < 70; ++X) {
        const uint32_t C = P.At(X, Y);
        if (C != 0 && C != 0xFFFFFF) return false;
        White += C == 0xFFFFFF;
      }
    return White > 40 && AllMarkersAt(P, 2);
  };
  ASSERT_TRUE(WaitFor(Text, 5000)) << Saver.Err();
  TPixels Corner;
  Corner.Width = 72;
  Corner.Height = 30;
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 72; ++X) Corner.Rgb.push_back(P.At(X, Y));
  EXPECT_FALSE(BlocksUniform(Corner, 2));
  ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
  XDestroyWindow(D, Win);
  XSync(D, False);
  std::filesystem::remove_all(Dir);
}

namespace {

// A monitor as the saver should cover it: its rectangle on the root and its scale.
struct TExpectedMonitor {
  int X, Y, Width, Height, Scale;
};

// The pixels of a rectangle of a capture.
TPixels Crop(const TPixels &P, const TExpectedMonitor &M) {
  TPixels Part;
  Part.Width = M.Width;
  Part.Height = M.Height;
  for (int Y = M.Y; Y < M.Y + M.Height; ++Y)
    for (int X = M.X; X < M.X + M.Width; ++X) Part.Rgb.push_back(P.At(X, Y));
  return Part;
}

// RandR 1.5 monitors on the server, one "NAME w/mmwxh/mm+x+y OUTPUT" each, as xrandr
// --setmonitor takes them.
void SetMonitors(const std::string &DisplayName, const std::vector<std::string> &Monitors) {
  for (const std::string &Monitor : Monitors) {
    std::vector<std::string> Command{"xrandr", "--setmonitor"};
    std::istringstream Words(Monitor);
    for (std::string Word; Words >> Word;) Command.push_back(Word);
    const TRun R = RunProgram(Command, {{"DISPLAY", DisplayName}}, 5000);
    ASSERT_TRUE(R.Ended && R.ExitStatus == 0) << Monitor << ": " << R.Err;
  }
}

// Counts the settings files put in place under Dir (renamed over Tolvane.ini) from the
// watch's start.
class TSaveCounter {
 public:
  explicit TSaveCounter(const std::string &Dir) : Fd(inotify_init1(IN_NONBLOCK)) {
    if (Fd >= 0) inotify_add_watch(Fd, Dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~TSaveCounter() {
    if (Fd >= 0) close(Fd);
  }
  int Saves() {
    alignas(inotify_event) char Buffer[4096];
    ssize_t Got;
    while ((Got = read(Fd, Buffer, sizeof Buffer)) > 0)
      for (ssize_t At = 0; At < Got;) {
        const auto *E = reinterpret_cast<const inotify_event *>(Buffer + At);
        if (E->len > 0 && std::string(E->name) == "Tolvane.ini") ++Count;
        At += ssize_t(sizeof(inotify_event) + E->len);
      }
    return Count;
  }
  bool Ok() const { return Fd >= 0; }

 private:
  int Fd;
  int Count = 0;
};

// Waits for the saver's full-screen windows, Expected of them, and checks that they lie
// in Expected's order (the primary first, created and raised in turn) over its
// rectangles.
std::vector<Window> ExpectMonitorWindows(Display *D, const std::vector<TExpectedMonitor> &Expected,
                                         TChild &Saver) {
  std::vector<Window> Windows;
  EXPECT_TRUE(WaitFor(
      [&] { return (Windows = SaverWindows(D, true)).size() >= Expected.size(); }, 5000))
      << Saver.Err();
  EXPECT_EQ(Windows.size(), Expected.size());
  for (size_t I = 0; I < Windows.size() && I < Expected.size(); ++I) {
    XWindowAttributes A;
    EXPECT_TRUE(XGetWindowAttributes(D, Windows[I], &A));
    const TExpectedMonitor &M = Expected[I];
    EXPECT_TRUE(A.x == M.X && A.y == M.Y && A.width == M.Width && A.height == M.Height)
        << "window " << I << ": " << A.width << "x" << A.height << "+" << A.x << "+" << A.y
        << ", not " << M.Width << "x" << M.Height << "+" << M.X << "+" << M.Y;
  }
  return Windows;
}

bool EveryMonitor(const TPixels &Screen, const std::vector<TExpectedMonitor> &Monitors,
                  const std::function<bool(const TPixels &, const TExpectedMonitor &)> &Test) {
  return !Screen.Empty() && std::all_of(Monitors.begin(), Monitors.end(), [&](const auto &M) {
    return Test(Crop(Screen, M), M);
  });
}

}  // namespace

// --fullscreen over several RandR monitors: a window on each, with a battle of its own on
// a field of the monitor's size over its scale, its markers on its own bottom rows, its
// own density (Xft.dpi for all, else its size in millimetres); one end for all, one save.
TEST(X11Saver, FullscreenCoversEachMonitorWithABattleOfItsOwn) {
  enum TEnd { Key, ButtonOnSecond, MoveOnSecond };
  struct Case {
    const char *What;
    std::string Screen;  // the union of the monitors
    std::vector<std::string> Monitors;
    const char *Resources;  // RESOURCE_MANAGER; null: none
    std::vector<std::string> Args;
    std::vector<TExpectedMonitor> Expected;  // in the saver's order
    TEnd End;
    bool Saves;
  } Cases[] = {  // each on a screen of its own size: a server of its own
      {"different heights, the second lower down",
       "1664x768x24",
       {"M0 1024/271x768/203+0+0 screen", "M1 640/169x480/127+1024+200 none"},
       nullptr,
       {},
       {{0, 0, 1024, 768, 1}, {1024, 200, 640, 480, 1}},
       Key,
       true},
      {"a 192-dpi monitor left and lower, the primary right of it, --fps on the primary",
       "1440x780x24",
       {"M0 640/85x480/64+0+300 none", "*M1 800/211x600/159+640+0 screen"},
       nullptr,
       {"--fps", "--misailnum", "50"},
       {{640, 0, 800, 600, 1}, {0, 300, 640, 480, 2}},
       ButtonOnSecond,
       false},
      {"Xft.dpi 192 for every monitor",
       "1440x600x24",
       {"M0 800/211x600/159+0+0 screen", "M1 640/169x360/95+800+100 none"},
       "Xft.dpi: 192\n",
       {},
       {{0, 0, 800, 600, 2}, {800, 100, 640, 360, 2}},
       MoveOnSecond,
       true},
      {"--scale 1 over a 192-dpi monitor",
       "1440x640x24",
       {"M0 800/106x600/79+0+0 screen", "M1 640/169x360/95+800+280 none"},
       nullptr,
       {"--scale", "1"},
       {{0, 0, 800, 600, 1}, {800, 280, 640, 360, 1}},
       Key,
       true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    TXvfb &Server = TXvfb::Get(C.Screen);
    Display *D = Server.Connection();
    ASSERT_NE(D, nullptr);
    const Window Root = DefaultRootWindow(D);
    SetMonitors(Server.Name(), C.Monitors);
    if (C.Resources)
      XChangeProperty(D, Root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(C.Resources),
                      int(std::strlen(C.Resources)));
    else
      XDeleteProperty(D, Root, XA_RESOURCE_MANAGER);
    // The pointer starts on the last monitor, where the ends by the second one act.
    const TExpectedMonitor &Last = C.Expected.back();
    const int StartX = Last.X + 20, StartY = Last.Y + 20;
    XWarpPointer(D, None, Root, 0, 0, 0, 0, StartX, StartY);
    XSync(D, False);

    const std::string Dir = MakeTempDir("monitors");
    TSaveCounter Saves(Dir);
    ASSERT_TRUE(Saves.Ok());
    std::vector<std::string> Args{TOLVANE, "--fullscreen", "--seed", "5"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    TChild Saver(Args, SaverEnv(Dir, Server.Name()));
    const std::vector<Window> Windows = ExpectMonitorWindows(D, C.Expected, Saver);
    ASSERT_EQ(Windows.size(), C.Expected.size());

    // As the screen shows it: on each monitor the markers of its own field, then sprites
    // in whole blocks of its scale.
    const int Width = DisplayWidth(D, DefaultScreen(D)), Height = DisplayHeight(D, DefaultScreen(D));
    TPixels Screen;
    ASSERT_TRUE(WaitFor(
        [&] {
          Screen = ReadPixels(D, Root, Width, Height);
          return EveryMonitor(Screen, C.Expected, [](const TPixels &P, const TExpectedMonitor &M) {
            return AllMarkersAt(P, M.Scale);
          });
        },
        5000));
    ASSERT_TRUE(WaitFor(
        [&] {
          Screen = ReadPixels(D, Root, Width, Height);
          return EveryMonitor(Screen, C.Expected, [](const TPixels &P, const TExpectedMonitor &M) {
            return SpritePixelsAt(P, M.Scale) > 300;
          });
        },
        5000))
        << "enemies do not show on every monitor";
    for (const TExpectedMonitor &M : C.Expected) {
      const TPixels P = Crop(Screen, M);
      EXPECT_EQ(NotInPalette(P), 0);
      // The --fps text is in screen pixels: leave its corner out.
      TPixels Field = P;
      for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 80; ++X) Field.Rgb[size_t(Y) * P.Width + X] = 0;
      EXPECT_TRUE(BlocksUniform(Field, M.Scale));
      if (M.Scale == 1) {
        EXPECT_FALSE(BlocksUniform(Field, 2)) << "drawn at twice the size";
      }
    }
    if (std::find(C.Args.begin(), C.Args.end(), "--fps") != C.Args.end()) {
      const TPixels First = Crop(Screen, C.Expected.front());
      const TPixels Other = Crop(Screen, C.Expected.back());
      // The text's white pixels on the primary; a sprite passing the other monitor's
      // corner may be white here and there, but never in the text's shape.
      int Text = 0, Repeated = 0;
      for (int Y = 4; Y < 28; ++Y)
        for (int X = 4; X < 70; ++X)
          if (First.At(X, Y) == 0xFFFFFF) {
            ++Text;
            Repeated += Other.At(X, Y) == 0xFFFFFF;
          }
      EXPECT_GT(Text, 40) << "no frame rate on the primary monitor";
      EXPECT_LT(Repeated, Text / 4) << "a frame rate on another monitor";
    }

    // An exposure of the last window repaints its middle marker there.
    const int S = Last.Scale, MiddleX = (Last.Width / S / 2 - 4) * S,
              MiddleY = (Last.Height / S - 8) * S;
    XClearArea(D, Windows.back(), MiddleX, MiddleY, unsigned(8 * S), unsigned(8 * S), True);
    XSync(D, False);
    EXPECT_TRUE(WaitFor(
        [&] {
          return MarkerAt(ReadPixels(D, Windows.back(), Last.Width, Last.Height), MiddleX, MiddleY, S);
        },
        5000));
    EXPECT_TRUE(Saver.Running());

    switch (C.End) {
      case Key: Xdotool({"key", "x"}, Server.Name()); break;
      case ButtonOnSecond: Xdotool({"click", "1"}, Server.Name()); break;
      case MoveOnSecond: SendMotion(D, Windows.back(), StartX, StartY + 1); break;
    }
    ASSERT_TRUE(Saver.Wait(5000)) << "still running";
    EXPECT_EQ(Saver.ExitStatus(), 0) << Saver.Err();
    EXPECT_EQ(Saver.Err(), "");
    EXPECT_EQ(Saves.Saves(), C.Saves ? 1 : 0) << "times the settings file was written";
    if (C.Saves) {
      EXPECT_EQ(ReadFile(Dir + "/Tolvane.ini"), "100\r\n1\r\n");
    } else {
      EXPECT_FALSE(FileExists(Dir + "/Tolvane.ini"));
    }
    XDeleteProperty(D, Root, XA_RESOURCE_MANAGER);
    XSync(D, False);
    std::filesystem::remove_all(Dir);
  }
}

// Layouts that must still give a running saver: many monitors, mirrors (one window for
// them), monitors smaller than a sprite. Monitors of one size show different battles.
TEST(X11Saver, FullscreenRunsOnAnyLayoutOfMonitors) {
  std::vector<std::string> Grid;
  std::vector<TExpectedMonitor> GridWindows;
  for (int I = 0; I < 16; ++I) {
    const int X = I % 4 * 200, Y = I / 4 * 150;
    Grid.push_back("G" + std::to_string(I) + " 200/53x150/40+" + std::to_string(X) + "+" +
                   std::to_string(Y) + (I == 0 ? " screen" : " none"));
    GridWindows.push_back({X, Y, 200, 150, 1});
  }
  struct Case {
    const char *What;
    std::string Screen;
    std::vector<std::string> Monitors;
    std::vector<TExpectedMonitor> Expected;
  } Cases[] = {
      {"16 monitors", "800x600x24", Grid, GridWindows},
      {"a mirror of the first, one of the second",
       "1040x480x24",
       {"M0 640/169x480/127+0+0 screen", "M1 640/169x480/127+0+0 none",
        "M2 400/106x300/79+640+0 none", "M3 400/106x300/79+640+0 none"},
       {{0, 0, 640, 480, 1}, {640, 0, 400, 300, 1}}},
      {"the primary a smaller mirror of another: the larger's window, first",
       "1664x1024x24",
       {"*M0 1024/271x768/203+0+0 screen", "M1 1280/338x1024/270+0+0 none",
        "M2 384/102x300/79+1280+0 none"},
       {{0, 0, 1280, 1024, 1}, {1280, 0, 384, 300, 1}}},
      {"monitors smaller than a sprite",
       "720x480x24",
       {"M0 640/169x480/127+0+0 screen", "M1 6/2x5/1+640+0 none", "M2 1/1x1/1+700+0 none",
        "M3 3/1x40/1+710+0 none"},
       {{0, 0, 640, 480, 1}, {640, 0, 6, 5, 1}, {700, 0, 1, 1, 1}, {710, 0, 3, 40, 1}}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    TXvfb &Server = TXvfb::Get(C.Screen);
    Display *D = Server.Connection();
    ASSERT_NE(D, nullptr);
    const Window Root = DefaultRootWindow(D);
    SetMonitors(Server.Name(), C.Monitors);
    const std::string Dir = MakeTempDir("layouts");
    TChild Saver({TOLVANE, "--fullscreen", "--seed", "9"}, SaverEnv(Dir, Server.Name()));
    ASSERT_EQ(ExpectMonitorWindows(D, C.Expected, Saver).size(), C.Expected.size());

    // Every monitor large enough for them shows its markers, then enemies.
    std::vector<TExpectedMonitor> Fields;
    for (const TExpectedMonitor &M : C.Expected)
      if (M.Width >= 100 && M.Height >= 100) Fields.push_back(M);
    const int Width = DisplayWidth(D, DefaultScreen(D)), Height = DisplayHeight(D, DefaultScreen(D));
    TPixels Screen;
    ASSERT_TRUE(WaitFor(
        [&] {
          Screen = ReadPixels(D, Root, Width, Height);
          return EveryMonitor(Screen, Fields, [](const TPixels &P, const TExpectedMonitor &M) {
            return AllMarkersAt(P, M.Scale);
          });
        },
        5000))
        << Saver.Err();
    ASSERT_TRUE(WaitFor(
        [&] {
          Screen = ReadPixels(D, Root, Width, Height);
          return EveryMonitor(Screen, Fields, [](const TPixels &P, const TExpectedMonitor &M) {
            return SpritePixelsAt(P, M.Scale) > 100;
          });
        },
        5000));
    if (Fields.size() >= 2 && Fields[0].Width == Fields[1].Width &&
        Fields[0].Height == Fields[1].Height) {
      EXPECT_NE(Crop(Screen, Fields[0]).Rgb, Crop(Screen, Fields[1]).Rgb)
          << "two monitors show the same battle";
    }
    // A second more of ticks on every monitor, the small ones too.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(Saver.Running()) << Saver.Err();
    ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
    EXPECT_EQ(Saver.Err(), "");
    std::filesystem::remove_all(Dir);
  }
}

namespace {

// A full-screen window of the saver and where it lies.
struct TPlaced {
  Window Id;
  TExpectedMonitor Place;
};

bool SamePlace(const TExpectedMonitor &A, const TExpectedMonitor &B) {
  return A.X == B.X && A.Y == B.Y && A.Width == B.Width && A.Height == B.Height;
}

std::vector<TPlaced> PlacedSaverWindows(Display *D) {
  std::vector<TPlaced> Placed;
  for (Window W : SaverWindows(D, true)) {
    XWindowAttributes A;
    if (XGetWindowAttributes(D, W, &A)) Placed.push_back({W, {A.x, A.y, A.width, A.height, 1}});
  }
  return Placed;
}

// Whether the windows lie over exactly these places, one each.
bool CoverExactly(const std::vector<TPlaced> &Windows, const std::vector<TExpectedMonitor> &Places) {
  return Windows.size() == Places.size() &&
         std::all_of(Places.begin(), Places.end(), [&](const TExpectedMonitor &M) {
           return std::any_of(Windows.begin(), Windows.end(),
                              [&](const TPlaced &W) { return SamePlace(W.Place, M); });
         });
}

std::string Describe(const std::vector<TPlaced> &Windows) {
  std::string Text;
  for (const TPlaced &W : Windows)
    Text += " " + std::to_string(W.Place.Width) + "x" + std::to_string(W.Place.Height) + "+" +
            std::to_string(W.Place.X) + "+" + std::to_string(W.Place.Y);
  return Text.empty() ? " none" : Text;
}

// Pixels above the markers' rows lit in both pictures of one window.
int LitInBoth(const TPixels &A, const TPixels &B) {
  int N = 0;
  for (int Y = 0; Y < A.Height - 10; ++Y)
    for (int X = 0; X < A.Width; ++X) N += A.At(X, Y) != 0 && B.At(X, Y) != 0;
  return N;
}

}  // namespace

// --fullscreen follows the monitors while it runs, as they are added, removed, moved,
// resized, mirrored, all deleted or made sixteen: after each change its windows lie over
// the monitors with the markers on each one's own bottom rows; a monitor that kept its
// rectangle keeps its window and its battle goes on; the grabs follow the first window,
// and a key still ends it all.
TEST(X11Saver, FullscreenFollowsTheMonitorsAsTheyChange) {
  TXvfb &Server = TXvfb::Get("1600x900x24");
  Display *D = Server.Connection();
  ASSERT_NE(D, nullptr);
  const Window Root = DefaultRootWindow(D);
  const auto Xrandr = [&](const std::vector<std::string> &Args) {
    std::vector<std::string> Command{"xrandr"};
    Command.insert(Command.end(), Args.begin(), Args.end());
    const TRun R = RunProgram(Command, {{"DISPLAY", Server.Name()}}, 5000);
    ASSERT_TRUE(R.Ended && R.ExitStatus == 0) << Args[0] << " " << Args[1] << ": " << R.Err;
  };
  const auto Set = [](const char *Name, const char *Geometry, const char *Output = "none") {
    return std::vector<std::string>{"--setmonitor", Name, Geometry, Output};
  };
  const auto Delete = [](const char *Name) { return std::vector<std::string>{"--delmonitor", Name}; };
  ASSERT_NO_FATAL_FAILURE(Xrandr(Set("A", "800/212x600/159+0+0", "screen")));
  ASSERT_NO_FATAL_FAILURE(Xrandr(Set("B", "640/169x480/127+800+0")));

  const TExpectedMonitor A{0, 0, 800, 600, 1}, B{800, 0, 640, 480, 1}, C{800, 480, 400, 300, 1},
      Moved{1100, 500, 400, 300, 1}, Resized{1000, 480, 600, 400, 1}, E{0, 600, 400, 300, 1},
      Whole{0, 0, 1600, 900, 1};
  std::vector<std::vector<std::string>> SixteenCommands;
  std::vector<TExpectedMonitor> Sixteen;
  for (int I = 0; I < 16; ++I) {
    const int X = I % 4 * 400, Y = I / 4 * 225;
    SixteenCommands.push_back({"--setmonitor", "G" + std::to_string(I),
                               "400/106x225/60+" + std::to_string(X) + "+" + std::to_string(Y),
                               I == 0 ? "screen" : "none"});
    Sixteen.push_back({X, Y, 400, 225, 1});
  }
  struct TStep {
    const char *What;
    std::vector<std::vector<std::string>> Commands;
    std::vector<TExpectedMonitor> Expected;
    std::vector<TExpectedMonitor> Kept;  // whose windows and battles go on
  } Steps[] = {
      {"at the start", {}, {A, B}, {}},
      {"one added", {Set("C", "400/106x300/79+800+480")}, {A, B, C}, {A, B}},
      {"one moved", {Delete("C"), Set("C", "400/106x300/79+1100+500")}, {A, B, Moved}, {A, B}},
      {"one resized", {Delete("C"), Set("C", "600/159x400/106+1000+480")}, {A, B, Resized}, {A, B}},
      {"one removed", {Delete("B")}, {A, Resized}, {A, Resized}},
      // The mirror changes no window: the monitor added after it shows that the saver has
      // seen it.
      {"a smaller mirror of one, then one more",
       {Set("D", "640/169x480/127+0+0"), Set("E", "400/106x300/79+0+600")},
       {A, Resized, E},
       {A, Resized}},
      {"all gone: the whole screen",
       {Delete("A"), Delete("C"), Delete("D"), Delete("E")},
       {Whole},
       {}},
      {"sixteen", SixteenCommands, Sixteen, {}},
  };

  const std::string Dir = MakeTempDir("changes");
  // Five ticks a second: a battle that goes on barely moves while a change is made.
  TChild Saver({TOLVANE, "--fullscreen", "--scale", "1", "--delay", "200000"},
               SaverEnv(Dir, Server.Name()));
  std::vector<TPlaced> Windows;
  for (const TStep &Step : Steps) {
    SCOPED_TRACE(Step.What);
    // What each battle that must go on shows before the change, once it shows enough.
    std::vector<std::pair<TPlaced, TPixels>> Shown;
    for (const TExpectedMonitor &K : Step.Kept) {
      const auto Was = std::find_if(Windows.begin(), Windows.end(),
                                    [&](const TPlaced &W) { return SamePlace(W.Place, K); });
      ASSERT_NE(Was, Windows.end());
      TPixels P;
      ASSERT_TRUE(WaitFor(
          [&] { return SpritePixels(P = ReadPixels(D, Was->Id, K.Width, K.Height)) >= 200; },
          10000));
      Shown.emplace_back(*Was, P);
    }
    for (const std::vector<std::string> &Command : Step.Commands)
      ASSERT_NO_FATAL_FAILURE(Xrandr(Command));
    ASSERT_TRUE(WaitFor(
        [&] { return CoverExactly(Windows = PlacedSaverWindows(D), Step.Expected); }, 5000))
        << "windows:" << Describe(Windows) << "\n" << Saver.Err();
    for (const auto &[Was, Before] : Shown) {
      const TPixels After = ReadPixels(D, Was.Id, Was.Place.Width, Was.Place.Height);
      ASSERT_FALSE(After.Empty()) << "the window over" << Describe({Was}) << " is gone";
      EXPECT_GE(LitInBoth(Before, After) * 4, SpritePixels(Before))
          << "the battle over" << Describe({Was}) << " started anew";
    }
    const int Width = DisplayWidth(D, DefaultScreen(D)), Height = DisplayHeight(D, DefaultScreen(D));
    EXPECT_TRUE(WaitFor(
        [&] {
          return EveryMonitor(ReadPixels(D, Root, Width, Height), Step.Expected,
                              [](const TPixels &P, const TExpectedMonitor &) { return AllMarkers(P); });
        },
        5000))
        << "markers missing";
    // Held by the saver, the keyboard cannot be grabbed.
    const int Grab = XGrabKeyboard(D, Root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (Grab == GrabSuccess) XUngrabKeyboard(D, CurrentTime);
    XSync(D, False);
    EXPECT_EQ(Grab, AlreadyGrabbed) << "the saver lost its grab";
    EXPECT_TRUE(Saver.Running()) << Saver.Err();
  }
  Xdotool({"key", "x"}, Server.Name());
  ASSERT_TRUE(Saver.Wait(5000)) << "still running";
  EXPECT_EQ(Saver.ExitStatus(), 0) << Saver.Err();
  EXPECT_EQ(Saver.Err(), "");
  std::filesystem::remove_all(Dir);
}

// Without RandR the monitors come from Xinerama: here Xvfb's two screens, which it lays
// over each other at the origin, a smaller mirror of the first. One window, the larger's.
TEST(X11Saver, FullscreenWithoutRandrTakesXineramasMonitors) {
  TXvfb &Server = TXvfb::Get("800x600x24", 0,
                             {"-screen", "1", "640x480x24", "+xinerama", "-extension", "RANDR"});
  Display *D = Server.Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("xinerama");
  TChild Saver({TOLVANE, "--fullscreen", "--seed", "2"}, SaverEnv(Dir, Server.Name()));
  const std::vector<Window> Windows = ExpectMonitorWindows(D, {{0, 0, 800, 600, 1}}, Saver);
  ASSERT_EQ(Windows.size(), 1u);
  TPixels P;
  ASSERT_TRUE(WaitFor([&] { return AllMarkers(P = ReadPixels(D, Windows[0], 800, 600)); }, 5000));
  ASSERT_TRUE(WaitFor([&] { return SpritePixels(P = ReadPixels(D, Windows[0], 800, 600)) > 300; },
                      5000));
  Xdotool({"key", "x"}, Server.Name());
  ASSERT_TRUE(Saver.Wait(5000)) << "still running";
  EXPECT_EQ(Saver.ExitStatus(), 0) << Saver.Err();
  EXPECT_EQ(ReadFile(Dir + "/Tolvane.ini"), "100\r\n1\r\n");
  std::filesystem::remove_all(Dir);
}

namespace {

// How often a process went to sleep of its own accord over Ms milliseconds: the saver
// sleeps once per tick, and not at all while it has nothing to do.
long WakeUps(pid_t Pid, int Ms) {
  const auto Count = [&] {
    std::istringstream Lines(ReadFile("/proc/" + std::to_string(Pid) + "/status"));
    for (std::string Line; std::getline(Lines, Line);)
      if (Line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(Line.substr(24));
    return -1L;
  };
  const long Before = Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
  return Count() - Before;
}

}  // namespace

// In its own window the battle stops while the window is unmapped or fully covered and
// goes on when it shows again; a partly covered window, or a given one, keeps ticking.
TEST(X11Saver, OwnWindowStopsTickingWhileItCannotBeSeen) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  enum class Hide { Unmap, Cover };
  struct Case {
    const char *Name;
    bool Own;        // --window, else --window-id of a window of the test's
    Hide How;
    int CoverWidth;  // Hide::Cover: a window at the top-left, this wide, 520 high
    bool Stops;
  } Cases[] = {
      {"own window unmapped", true, Hide::Unmap, 0, true},
      {"own window fully covered", true, Hide::Cover, 700, true},
      {"own window partly covered", true, Hide::Cover, 300, false},
      {"given window unmapped", false, Hide::Unmap, 0, false},
  };
  // At the default 100 ticks a second, about 100 sleeps a second while ticking.
  constexpr long Ticking = 30, Still = 5;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Dir = MakeTempDir("hidden");
    const Window Given = C.Own ? 0 : MakeWindow(D, 640, 480);
    std::vector<std::string> Args{TOLVANE, "--seed", "5"};
    if (C.Own) Args.push_back("--window");
    else Args.insert(Args.end(), {"--window-id", Hex(Given)});
    TChild Saver(Args, SaverEnv(Dir));
    Window Win = Given;
    if (C.Own) {
      ASSERT_TRUE(WaitFor([&] { return (Win = FindSaverWindow(D, false)) != 0; }, 5000))
          << Saver.Err();
    }
    ASSERT_TRUE(WaitFor([&] { return SpritePixels(ReadPixels(D, Win, 640, 480)) > 50; }, 5000))
        << Saver.Err();
    EXPECT_GT(WakeUps(Saver.Pid(), 1000), Ticking) << "not ticking at the start";

    Window Cover = 0;
    if (C.How == Hide::Unmap) {
      XUnmapWindow(D, Win);
    } else {
      XSetWindowAttributes A{};
      A.override_redirect = True;
      A.background_pixel = Background;
      Cover = XCreateWindow(D, DefaultRootWindow(D), 0, 0, unsigned(C.CoverWidth), 520, 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &A);
      XMapRaised(D, Cover);
    }
    XSync(D, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the saver's turn
    const long Hidden = WakeUps(Saver.Pid(), 1000);
    if (C.Stops)
      EXPECT_LT(Hidden, Still) << "still ticking while it cannot be seen";
    else
      EXPECT_GT(Hidden, Ticking) << "stopped though it was not hidden";

    // Shown again: ticking, and the battle moving on screen.
    if (Cover) XDestroyWindow(D, Cover);
    else XMapWindow(D, Win);
    XSync(D, False);
    EXPECT_GT(WakeUps(Saver.Pid(), 1000), Ticking) << "did not go on";
    TPixels Before, After;
    ASSERT_TRUE(WaitFor([&] { return !(Before = ReadPixels(D, Win, 640, 480)).Empty(); }, 2000));
    EXPECT_TRUE(WaitFor([&] { return (After = ReadPixels(D, Win, 640, 480)).Rgb != Before.Rgb; },
                        2000));
    EXPECT_TRUE(Saver.Running());

    ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
    if (Given) XDestroyWindow(D, Given);
    XSync(D, False);
    std::filesystem::remove_all(Dir);
  }
}

// In its own window and in full screen the battle rests while the server says the
// monitors are powered down (DPMS standby, suspend or off), showing what it showed, and
// goes on when they are on again. DPMS disabled, or none at all, is no reason to rest.
// The server's answers are stood in: no X server here has DPMS.
struct TPowerCase {
  const char *Name;
  const char *Mode;
  const char *Start;              // the answer at the start
  std::vector<std::string> Down;  // answers under which it rests, in turn
  std::vector<std::string> Up;    // answers under which it goes on
};

class X11SaverPower : public testing::TestWithParam<TPowerCase> {};

TEST_P(X11SaverPower, RestsWhileTheMonitorsArePoweredDown) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  constexpr long Ticking = 30, Still = 8;  // sleeps a second: 100 ticks, or one question
  {
    const TPowerCase &C = GetParam();
    const std::string Dir = MakeTempDir("dpms");
    const std::string Answer = Dir + "/answer";
    WriteFile(Answer, C.Start);
    TEnv Env = SaverEnv(Dir);
    Env["LD_PRELOAD"] = DPMS_DOUBLE;
    Env["TOLVANE_DPMS_ANSWER"] = Answer;
    // Under AddressSanitizer its runtime need not come first.
    if (const char *Asan = std::getenv("ASAN_OPTIONS"))
      Env["ASAN_OPTIONS"] = std::string(Asan) + ":verify_asan_link_order=0";
    TChild Saver({TOLVANE, C.Mode, "--seed", "3"}, Env);
    const bool Fullscreen = std::string(C.Mode) == "--fullscreen";
    Window Win = 0;
    ASSERT_TRUE(WaitFor([&] { return (Win = FindSaverWindow(D, Fullscreen)) != 0; }, 5000))
        << Saver.Err();
    XWindowAttributes A;
    ASSERT_TRUE(XGetWindowAttributes(D, Win, &A));
    const auto Shot = [&] { return ReadPixels(D, Win, A.width, A.height); };
    ASSERT_TRUE(WaitFor([&] { return SpritePixels(Shot()) > 50; }, 5000)) << Saver.Err();
    EXPECT_GT(WakeUps(Saver.Pid(), 1000), Ticking) << "not ticking at the start";

    const auto Expect = [&](const std::string &Word, bool Rests) {
      SCOPED_TRACE(Word);
      WriteFile(Answer, Word);
      // Asked at most once a second: by then it has heard.
      std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      const TPixels Before = Shot();
      const long Sleeps = WakeUps(Saver.Pid(), 1000);
      const TPixels After = Shot();
      if (Rests) {
        EXPECT_LT(Sleeps, Still) << "still ticking";
        EXPECT_GT(SpritePixels(Before), 50) << "the field was cleared";
        EXPECT_EQ(Before.Rgb, After.Rgb) << "the field changed while resting";
      } else {
        EXPECT_GT(Sleeps, Ticking) << "not ticking";
        EXPECT_NE(Before.Rgb, After.Rgb) << "the field stood still";
      }
    };
    for (const std::string &Word : C.Down) {
      Expect(Word, true);
      Expect("on", false);
    }
    for (const std::string &Word : C.Up) Expect(Word, false);
    EXPECT_TRUE(Saver.Running()) << Saver.Err();
    ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
    EXPECT_EQ(Saver.Err(), "");
    std::filesystem::remove_all(Dir);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, X11SaverPower,
    testing::Values(
        TPowerCase{"OwnWindow", "--window", "on", {"standby", "suspend", "off"}, {"disabled"}},
        TPowerCase{"Fullscreen", "--fullscreen", "on", {"off"}, {}},
        // A server without DPMS is never asked (were it asked, the answer would be off).
        TPowerCase{"NoDpms", "--window", "none", {}, {"none"}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// Its own window tells the window manager what desktop programs tell it: the process,
// the host, the command line, the size wanted, the input and state hints, the class and
// the icon.
TEST(X11Saver, OwnWindowNamesItsProcessHostCommandAndSize) {
  Display *D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  const std::string Dir = MakeTempDir("wm-properties");
  const std::vector<std::string> Args{TOLVANE, "--window", "--seed", "4", "--no-markers"};
  TChild Saver(Args, SaverEnv(Dir));
  Window Win = 0;
  ASSERT_TRUE(WaitFor([&] { return (Win = FindSaverWindow(D, false)) != 0; }, 5000)) << Saver.Err();

  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char *Data = nullptr;
  ASSERT_EQ(XGetWindowProperty(D, Win, XInternAtom(D, "_NET_WM_PID", False), 0, 4, False,
                               AnyPropertyType, &Type, &Format, &Count, &After, &Data),
            Success);
  ASSERT_NE(Data, nullptr) << "no _NET_WM_PID";
  EXPECT_EQ(Type, XA_CARDINAL);
  EXPECT_EQ(Format, 32);
  ASSERT_EQ(Count, 1u);
  EXPECT_EQ(reinterpret_cast<const long *>(Data)[0], long(Saver.Pid()));
  XFree(Data);

  char Host[256] = {};
  ASSERT_EQ(gethostname(Host, sizeof Host - 1), 0);
  XTextProperty Machine{};
  ASSERT_TRUE(XGetWMClientMachine(D, Win, &Machine)) << "no WM_CLIENT_MACHINE";
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(Machine.value), Machine.nitems), Host);
  XFree(Machine.value);

  char **Argv = nullptr;
  int Argc = 0;
  ASSERT_TRUE(XGetCommand(D, Win, &Argv, &Argc)) << "no WM_COMMAND";
  EXPECT_EQ(std::vector<std::string>(Argv, Argv + Argc), Args);
  XFreeStringList(Argv);

  XSizeHints Size{};
  long Supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(D, Win, &Size, &Supplied)) << "no WM_NORMAL_HINTS";
  EXPECT_TRUE(Size.flags & PSize);
  EXPECT_EQ(Size.width, 640);
  EXPECT_EQ(Size.height, 480);

  XWMHints *Hints = XGetWMHints(D, Win);
  ASSERT_NE(Hints, nullptr) << "no WM_HINTS";
  EXPECT_EQ(Hints->flags & (InputHint | StateHint), InputHint | StateHint);
  EXPECT_TRUE(Hints->input);
  EXPECT_EQ(Hints->initial_state, NormalState);
  XFree(Hints);

  XClassHint Class;
  ASSERT_TRUE(XGetClassHint(D, Win, &Class));
  EXPECT_STREQ(Class.res_name, "tolvane");
  EXPECT_STREQ(Class.res_class, "Tolvane");
  XFree(Class.res_name);
  XFree(Class.res_class);

  // _NET_WM_ICON: the 32 and 16 pixel icons, each its width, its height and then its
  // pixels as opaque 0xAARRGGBB, a long each.
  Data = nullptr;
  ASSERT_EQ(XGetWindowProperty(D, Win, XInternAtom(D, "_NET_WM_ICON", False), 0, 1 << 16,
                               False, AnyPropertyType, &Type, &Format, &Count, &After, &Data),
            Success);
  ASSERT_NE(Data, nullptr) << "no _NET_WM_ICON";
  EXPECT_EQ(Type, XA_CARDINAL);
  EXPECT_EQ(Format, 32);
  EXPECT_EQ(After, 0u);
  // Xlib hands each 32-bit value over in a long, sign-extended.
  const long *Longs = reinterpret_cast<const long *>(Data);
  const std::vector<uint32_t> Got(Longs, Longs + Count);
  std::vector<uint32_t> Expected;
  for (const TPicture *Icon : {&Icon32Picture, &Icon16Picture}) {
    Expected.push_back(uint32_t(Icon->Width));
    Expected.push_back(uint32_t(Icon->Height));
    for (int I = 0; I < Icon->Width * Icon->Height; ++I) {
      const TColor C = Palette16[Icon->Pixels[I] & 15];
      const uint32_t Red = C >> 16 & 0xFF, Green = C >> 8 & 0xFF, Blue = C & 0xFF;
      Expected.push_back(0xFFu << 24 | Red << 16 | Green << 8 | Blue);
    }
  }
  EXPECT_EQ(Got, Expected);
  XFree(Data);

  ASSERT_NO_FATAL_FAILURE(EndBySignal(Saver));
  std::filesystem::remove_all(Dir);
}
