#include "platform/x11/x11_saver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/pictures.h"
#include "platform/x11/clock.h"
#include "platform/x11/fps_meter.h"
#include "platform/x11/monitor_power.h"
#include "platform/x11/presented_canvas.h"
#include "platform/x11/refresh_rate.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/x11_scale.h"
#include "platform/x11/x11_signals.h"
#include "settings/settings.h"
#include "shell/monitors.h"
#include "shell/tick_pacer.h"
#include "shell/window_battle.h"
#include "ui/pixel_order.h"

namespace {

// X errors arrive asynchronously, long after the request that caused them. The handler
// only records them; the loop decides. Errors about the window drawn in mean that it
// went away, which ends a --window-id run cleanly.
Window WatchedWindow = 0;
bool WatchedGone = false;
bool OtherError = false;
XErrorEvent FirstError;

int OnXError(Display *, XErrorEvent *Event) {
  if (WatchedWindow != 0 && Event->resourceid == WatchedWindow) {
    WatchedGone = true;
  } else if (!OtherError) {
    OtherError = true;
    FirstError = *Event;
  }
  return 0;
}

int OnXIOError(Display *) {
  std::fputs("tolvane: lost the connection to the X server\n", stderr);
  return 0;  // Xlib exits
}

int Fail(const std::string &Message) {
  std::fprintf(stderr, "tolvane: %s\n", Message.c_str());
  return 1;
}

std::string Hex(unsigned long Id) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%lx", Id);
  return Text;
}

// A window the saver draws in, its own or a given one, with its battle.
struct TSaverWindow {
  Window Id = 0;
  bool Own = false;  // made here, so destroyed here
  TRect Bounds{};    // in full screen, the monitor's area it covers
  // The pixel scale wanted for it; drawn at it unless the window is too small for it.
  int32_t WantedScale = 1;
  // The window's size in real pixels; the form's client area is this over the scale.
  int32_t RealWidth = 0, RealHeight = 0;
  std::unique_ptr<TX11Presenter> Presenter;
  std::unique_ptr<TPresentedCanvas> Canvas;  // draws on Presenter's raster
  std::unique_ptr<TWindowBattle> Battle;     // drawn on Canvas, so destroyed first
};

class TX11Saver {
 public:
  TX11Saver(Display *Dpy, const X11Options &Options, SettingsValues Settings, int Argc,
            char **Argv)
      : D(Dpy), O(Options), Settings(Settings), Argc(Argc), Screen(DefaultScreen(Dpy)),
        Argv(Argv),
        Root(RootWindow(Dpy, Screen)), Pacer(DisplayFrameNanoseconds(Dpy, Root)) {}
  ~TX11Saver();

  // Opens the mode's windows and resets a battle on each; an error message on failure.
  std::string Open();
  // Ticks until the end. Returns false after an X error that is not the window's end.
  bool Run();
  std::string RunError() const;

 private:
  std::string OpenForeign(Window Which);
  void CreateOwnWindow();
  void PrepareFullscreen();
  std::vector<TMonitorWindow> FullscreenLayout();
  std::string LayOut();
  TSaverWindow &AddFullscreenWindow(const TMonitorWindow &Place);
  void Grab(int Tries);
  void Destroy(TSaverWindow &W);
  void SetWindowIcon(Window Which);
  std::string Equip(TSaverWindow &W);
  bool SetSize(TSaverWindow &W, int32_t Width, int32_t Height);
  void StartBattle(TSaverWindow &W, uint32_t SeedOffset = 0);
  void Resize(TSaverWindow &W, int32_t Width, int32_t Height);
  void Handle(const XEvent &Event);
  TSaverWindow *Find(Window Which);
  bool Paused() const { return !OwnMapped || OwnObscured || PoweredDown; }

  Display *D;
  const X11Options &O;
  const SettingsValues Settings;  // every battle's
  int Argc;
  int Screen;
  char **Argv;  // for WM_COMMAND
  Window Root;
  TFramePacer Pacer;  // one frame for all the windows: they share a display
  std::string Failure;  // why the run could not go on, when not an X error
  // One window; in full screen over several monitors, one per monitor, the primary first.
  std::vector<TSaverWindow> Windows;
  Visual *Vis = nullptr;
  int Depth = 0;
  // The screen's pixel scale, from the options or its density.
  int32_t WantedScale = 1;
  Atom WmProtocols = 0, WmDeleteWindow = 0;
  Cursor Blank = 0;
  Window Grabbed = 0;  // the window holding the keyboard and pointer grabs, if any
  int StartX = INT_MIN, StartY = INT_MIN;  // the pointer at a full-screen start
  // Full screen: RandR's first event number (-1 without RandR).
  int RandrEvents = -1;
  uint32_t NextSeedOffset = 0;  // each battle seeded apart: monitors do not mirror each other
  TScreenMetrics Metrics{};
  std::unique_ptr<TFpsMeter> Fps;  // on the first window
  // --window and --fullscreen: no ticks either while the monitors are powered down.
  // XScreenSaver, which gives the other modes their window, ends its savers then itself.
  std::optional<TMonitorPower> Power;
  bool KeyboardGrabbed = false, PointerGrabbed = false;
  bool LayoutChanged = false;  // full screen: the monitors may have changed since laid out
  bool Quit = false;
  // --window: mapped and not fully covered; no ticks while it cannot be seen. Other
  // modes draw in windows that are shown or whose showing is not ours to judge.
  bool OwnMapped = true, OwnObscured = false;
  bool PoweredDown = false;
};

TX11Saver::~TX11Saver() {
  if (KeyboardGrabbed) XUngrabKeyboard(D, CurrentTime);
  if (PointerGrabbed) XUngrabPointer(D, CurrentTime);
  Fps.reset();
  for (TSaverWindow &W : Windows) Destroy(W);
  if (Blank) XFreeCursor(D, Blank);
  XSync(D, False);
}

void TX11Saver::Destroy(TSaverWindow &W) {
  W.Battle.reset();
  W.Canvas.reset();
  W.Presenter.reset();
  if (W.Own) XDestroyWindow(D, W.Id);
  W.Id = 0;
}

TSaverWindow *TX11Saver::Find(Window Which) {
  for (TSaverWindow &W : Windows)
    if (W.Id == Which) return &W;
  return nullptr;
}

std::string TX11Saver::OpenForeign(Window Which) {
  WatchedWindow = Which;
  XWindowAttributes A;
  const bool Got = XGetWindowAttributes(D, Which, &A) != 0;
  if (Got) XSelectInput(D, Which, ExposureMask | StructureNotifyMask);
  XSync(D, False);
  if (!Got || WatchedGone) return "there is no window " + Hex(Which) + " on this display";
  if (A.c_class == InputOnly)
    return "the window " + Hex(Which) + " is input-only: nothing shows in it";
  Vis = A.visual;
  Depth = A.depth;
  Metrics = {WidthOfScreen(A.screen), HeightOfScreen(A.screen), WidthMMOfScreen(A.screen),
             HeightMMOfScreen(A.screen)};
  TSaverWindow &W = Windows.emplace_back();
  W.Id = Which;
  W.RealWidth = A.width;
  W.RealHeight = A.height;
  return {};
}

void TX11Saver::SetWindowIcon(Window Which) {
  // _NET_WM_ICON: width, height, then ARGB pixels, each in a long (format 32).
  std::vector<long> Data;
  for (const TPicture *Pic : {&Icon32Picture, &Icon16Picture}) {
    Data.push_back(Pic->Width);
    Data.push_back(Pic->Height);
    for (int I = 0; I < Pic->Width * Pic->Height; ++I)
      Data.push_back(long(PicturePixel(*Pic, I, TPixelOrder::Argb)));
  }
  XChangeProperty(D, Which, XInternAtom(D, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(Data.data()),
                  int(Data.size()));
}

void TX11Saver::CreateOwnWindow() {
  // 640 x 480 pixels of the battle, as on a 96-dpi screen, as far as the screen holds.
  const int Width = std::min(640 * WantedScale, DisplayWidth(D, Screen));
  const int Height = std::min(480 * WantedScale, DisplayHeight(D, Screen));
  XSetWindowAttributes A{};
  A.background_pixel = BlackPixel(D, Screen);
  A.event_mask = ExposureMask | StructureNotifyMask | VisibilityChangeMask;
  const Window Id = XCreateWindow(D, Root, 0, 0, unsigned(Width), unsigned(Height), 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWEventMask, &A);
  TSaverWindow &W = Windows.emplace_back();
  W.Id = Id;
  W.Own = true;
  W.RealWidth = Width;
  W.RealHeight = Height;
  OwnMapped = false;  // until its MapNotify
  // The name, the command, the host, the size and the hints, as desktop programs give.
  char NameText[] = "Tolvane";
  char *NameList[] = {NameText};
  XTextProperty Name{};
  XStringListToTextProperty(NameList, 1, &Name);
  XSizeHints *Size = XAllocSizeHints();
  Size->flags = PSize;
  Size->width = Width;
  Size->height = Height;
  XWMHints *Hints = XAllocWMHints();
  Hints->flags = InputHint | StateHint;
  Hints->input = True;
  Hints->initial_state = NormalState;
  char ResName[] = "tolvane", ResClass[] = "Tolvane";
  XClassHint Class{ResName, ResClass};
  // Also WM_CLIENT_MACHINE, from the host name.
  XSetWMProperties(D, Id, &Name, &Name, Argv, Argc, Size, Hints, &Class);
  XFree(Name.value);
  XFree(Size);
  XFree(Hints);
  const long Pid = long(getpid());
  XChangeProperty(D, Id, XInternAtom(D, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(&Pid), 1);
  const char Title[] = "Tolvane";
  XChangeProperty(D, Id, XInternAtom(D, "_NET_WM_NAME", False),
                  XInternAtom(D, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(Title), int(sizeof Title - 1));
  WmProtocols = XInternAtom(D, "WM_PROTOCOLS", False);
  WmDeleteWindow = XInternAtom(D, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(D, Id, &WmDeleteWindow, 1);
  SetWindowIcon(Id);
  Vis = DefaultVisual(D, Screen);
  Depth = DefaultDepth(D, Screen);
}

void TX11Saver::PrepareFullscreen() {
  // The start position that a mouse move has to leave; on another screen, any move.
  Window RootReturn, Child;
  int WinX, WinY;
  unsigned Mask;
  if (!XQueryPointer(D, Root, &RootReturn, &Child, &StartX, &StartY, &WinX, &WinY, &Mask))
    StartX = StartY = INT_MIN;

  static const char NoBits[1] = {0};
  const Pixmap Empty = XCreateBitmapFromData(D, Root, NoBits, 1, 1);
  XColor Black{};
  Blank = XCreatePixmapCursor(D, Empty, Empty, &Black, &Black, 0, 0);
  XFreePixmap(D, Empty);
  Vis = DefaultVisual(D, Screen);
  Depth = DefaultDepth(D, Screen);

  // The monitors change with a plug, an unplug or a new mode (RandR's notifications), and
  // when a client sets or deletes a monitor, which the server tells as a new configuration
  // of the root window.
  XSelectInput(D, Root, StructureNotifyMask);
  int Opcode = 0, EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (XQueryExtension(D, "RANDR", &Opcode, &EventBase, &ErrorBase) &&
      XRRQueryVersion(D, &Major, &Minor)) {
    RandrEvents = EventBase;
    const bool Outputs = Major > 1 || Minor >= 2;
    XRRSelectInput(D, Root,
                   RRScreenChangeNotifyMask |
                       (Outputs ? RRCrtcChangeNotifyMask | RROutputChangeNotifyMask : 0));
  }
}

// The windows for the monitors as they are now: one over each (MonitorWindows); one
// monitor, or none known, the whole screen at the screen's scale, as it always was (a lone
// RandR monitor's size in millimetres may not be the screen's).
std::vector<TMonitorWindow> TX11Saver::FullscreenLayout() {
  const std::optional<std::string> Dpi = XftDpiResource(D);
  const char *XftDpi = Dpi ? Dpi->c_str() : nullptr;
  std::vector<TMonitorWindow> Layout = MonitorWindows(ScreenMonitors(D, Root, XftDpi, O.Scale));
  if (Layout.size() < 2) {
    const TScreenMetrics Whole{DisplayWidth(D, Screen), DisplayHeight(D, Screen),
                               DisplayWidthMM(D, Screen), DisplayHeightMM(D, Screen)};
    TMonitorWindow Place{};
    Place.Bounds = {0, 0, Whole.WidthPixels, Whole.HeightPixels};
    Place.Scale = O.Scale != 0 ? O.Scale : AutoPixelScale(XftDpi, Whole);
    Layout = {Place};
  }
  return Layout;
}

// Lays the full-screen windows over the monitors: a window whose area and scale are still
// a monitor's keeps its battle; every other monitor gets a new window and battle, and the
// windows of monitors that are gone go.
std::string TX11Saver::LayOut() {
  const std::vector<TMonitorWindow> Layout = FullscreenLayout();
  std::vector<TSaverWindow> Old = std::move(Windows);
  Windows.clear();
  const Window Front = Old.empty() ? 0 : Old.front().Id;
  for (const TMonitorWindow &Place : Layout) {
    const auto Same = std::find_if(Old.begin(), Old.end(), [&](const TSaverWindow &W) {
      return W.Id != 0 && W.Bounds == Place.Bounds && W.WantedScale == Place.Scale;
    });
    if (Same != Old.end()) {
      Windows.push_back(std::move(*Same));
      Same->Id = 0;
      continue;
    }
    TSaverWindow &W = AddFullscreenWindow(Place);
    if (std::string Error = Equip(W); !Error.empty()) {
      for (TSaverWindow &Gone : Old) Destroy(Gone);
      return Error;
    }
    StartBattle(W, NextSeedOffset++);
  }
  // Input anywhere reaches the first window's grab; the meter is drawn on it.
  Grab(Front == 0 ? 25 : 1);
  if (Fps && Windows.front().Id != Front) {
    Fps.reset();
    Fps = std::make_unique<TFpsMeter>(D, Windows.front().Id);
  }
  for (TSaverWindow &Gone : Old)
    if (Gone.Id != 0) Destroy(Gone);
  WatchedWindow = Windows.front().Id;
  return {};
}

TSaverWindow &TX11Saver::AddFullscreenWindow(const TMonitorWindow &Place) {
  XSetWindowAttributes A{};
  A.override_redirect = True;
  A.background_pixel = BlackPixel(D, Screen);
  A.cursor = Blank;
  A.event_mask =
      KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask | StructureNotifyMask;
  TSaverWindow &W = Windows.emplace_back();
  W.Id = XCreateWindow(D, Root, Place.Bounds.Left, Place.Bounds.Top, unsigned(Place.Width()),
                       unsigned(Place.Height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &A);
  W.Own = true;
  W.Bounds = Place.Bounds;
  W.WantedScale = Place.Scale;
  W.RealWidth = Place.Width();
  W.RealHeight = Place.Height();
  XStoreName(D, W.Id, "Tolvane");
  XMapRaised(D, W.Id);
  return W;
}

// Takes the keyboard and the pointer on the first window, unless it has them already.
// Another client may hold a grab for a moment (a key still down, a menu closing): the
// grabs are tried Tries times, 20 ms apart; without them, input to the windows still ends
// the saver.
void TX11Saver::Grab(int Tries) {
  const Window Target = Windows.front().Id;
  if (Grabbed != Target) KeyboardGrabbed = PointerGrabbed = false;
  Grabbed = Target;
  XSync(D, False);  // the window is viewable before it is grabbed
  for (int Try = 0; Try < Tries && !(KeyboardGrabbed && PointerGrabbed); ++Try) {
    if (Try > 0) {
      const timespec Pause{0, 20 * 1000 * 1000};
      nanosleep(&Pause, nullptr);
    }
    if (!KeyboardGrabbed)
      KeyboardGrabbed = XGrabKeyboard(D, Target, True, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
    if (!PointerGrabbed)
      PointerGrabbed = XGrabPointer(D, Target, True, ButtonPressMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, None, Blank,
                                    CurrentTime) == GrabSuccess;
  }
}

std::string TX11Saver::Open() {
  // The scale follows the screen's density: the default screen's for a window of our
  // own, whose size depends on it; a given window's own screen's, chosen again once
  // OpenForeign has read it. In full screen over several monitors each has its own.
  Metrics = {DisplayWidth(D, Screen), DisplayHeight(D, Screen), DisplayWidthMM(D, Screen),
             DisplayHeightMM(D, Screen)};
  const std::optional<std::string> Dpi = XftDpiResource(D);
  const char *XftDpi = Dpi ? Dpi->c_str() : nullptr;
  const auto ChooseScale = [&] {
    WantedScale = O.Scale != 0 ? O.Scale : AutoPixelScale(XftDpi, Metrics);
  };
  ChooseScale();
  std::string Error;
  switch (O.Mode) {
    case X11Mode::Root: {
      const char *Env = std::getenv("XSCREENSAVER_WINDOW");
      uint32_t Id = 0;
      if (Env != nullptr && *Env != '\0') {
        if (!ParseWindowId(Env, Id))
          return std::string("XSCREENSAVER_WINDOW is not a window id: '") + Env + "'";
        Error = OpenForeign(Id);
      } else {
        Error = OpenForeign(Root);
      }
      break;
    }
    case X11Mode::WindowId: Error = OpenForeign(O.WindowId); break;
    case X11Mode::Fullscreen: PrepareFullscreen(); break;
    default: CreateOwnWindow(); break;
  }
  if (!Error.empty()) return Error;
  if (O.Mode == X11Mode::Fullscreen) {
    Error = LayOut();
  } else {
    ChooseScale();
    Windows.front().WantedScale = WantedScale;
    // From here on, errors about the window drawn in mean that it went away.
    WatchedWindow = Windows.front().Id;
    Error = Equip(Windows.front());
    if (Error.empty()) StartBattle(Windows.front(), NextSeedOffset++);
  }
  if (!Error.empty()) return Error;
  XSync(D, False);
  if (WatchedGone) return "the window " + Hex(WatchedWindow) + " went away";
  if (OtherError) return RunError();
  if (O.Fps && !Fps) Fps = std::make_unique<TFpsMeter>(D, Windows.front().Id);
  if (O.Mode == X11Mode::Window) XMapWindow(D, Windows.front().Id);
  if (O.Mode == X11Mode::Window || O.Mode == X11Mode::Fullscreen) Power.emplace(D);
  return {};
}

// The window's presenter, the canvas on it and its battle, at the window's size.
std::string TX11Saver::Equip(TSaverWindow &W) {
  W.Presenter = std::make_unique<TX11Presenter>(D, W.Id, Vis, Depth);
  if (!W.Presenter->Error().empty()) return W.Presenter->Error();
  W.Canvas = std::make_unique<TPresentedCanvas>(*W.Presenter, Pacer);
  W.Battle = std::make_unique<TWindowBattle>(*W.Canvas);
  return SetSize(W, W.RealWidth, W.RealHeight) ? std::string() : Failure;
}

std::string TX11Saver::RunError() const {
  if (!Failure.empty()) return Failure;
  char Text[256];
  XGetErrorText(D, FirstError.error_code, Text, sizeof Text);
  return std::string("the X server reported an error: ") + Text + " (request " +
         std::to_string(FirstError.request_code) + ")";
}

bool TX11Saver::SetSize(TSaverWindow &W, int32_t Width, int32_t Height) {
  W.RealWidth = Width;
  W.RealHeight = Height;
  if (W.Canvas->Resize(Width, Height, WindowPixelScale(W.WantedScale, Width, Height)))
    return true;
  Failure = "not enough memory for a window of " + std::to_string(Width) + " x " +
            std::to_string(Height) + " pixels";
  return false;
}

// The window's first paint, as after any start: the black field with the visible markers,
// all of it presented at the next frame.
void TX11Saver::StartBattle(TSaverWindow &W, uint32_t SeedOffset) {
  W.Battle->Start(W.RealWidth, W.RealHeight, W.WantedScale, BattleSeed(O, SeedOffset), Settings);
  W.Canvas->Repaint(W.Battle->Form.BaseMarkers, 3);
}

void TX11Saver::Resize(TSaverWindow &W, int32_t Width, int32_t Height) {
  if (Width == W.RealWidth && Height == W.RealHeight) return;
  if (!SetSize(W, Width, Height)) {
    Quit = true;
    return;
  }
  StartBattle(W);
}

void TX11Saver::Handle(const XEvent &E) {
  for (TSaverWindow &W : Windows)
    if (W.Presenter && W.Presenter->TakeEvent(E)) return;
  const bool Fullscreen = O.Mode == X11Mode::Fullscreen;
  if (Fullscreen && RandrEvents >= 0 &&
      (E.type == RandrEvents + RRScreenChangeNotify || E.type == RandrEvents + RRNotify)) {
    XRRUpdateConfiguration(const_cast<XEvent *>(&E));  // the screen's size, as Xlib knows it
    LayoutChanged = true;
    return;
  }
  switch (E.type) {
    case Expose:
      // The server lost what it showed there: the raster has it.
      if (TSaverWindow *W = Find(E.xexpose.window)) {
        const TRect Area{E.xexpose.x, E.xexpose.y, E.xexpose.x + E.xexpose.width,
                         E.xexpose.y + E.xexpose.height};
        W->Presenter->Put(&Area, 1);
        if (Fps && W == &Windows.front()) Fps->Draw();
      }
      break;
    case ConfigureNotify:
      if (Fullscreen && E.xconfigure.window == Root) {
        if (RandrEvents >= 0) XRRUpdateConfiguration(const_cast<XEvent *>(&E));
        LayoutChanged = true;
      } else if (TSaverWindow *W = Find(E.xconfigure.window); W && !Fullscreen)
        Resize(*W, E.xconfigure.width, E.xconfigure.height);
      break;
    case MapNotify:
    case UnmapNotify:
      if (O.Mode == X11Mode::Window && E.xany.window == Windows.front().Id) {
        OwnMapped = E.type == MapNotify;
        OwnObscured = false;  // a VisibilityNotify follows the next map
      }
      break;
    case VisibilityNotify:
      if (O.Mode == X11Mode::Window && E.xvisibility.window == Windows.front().Id) {
        OwnObscured = E.xvisibility.state == VisibilityFullyObscured;
      }
      break;
    case DestroyNotify:
      if (Find(E.xdestroywindow.window)) {
        WatchedGone = true;
        Quit = true;
      }
      break;
    case ClientMessage:
      if (E.xclient.message_type == WmProtocols && E.xclient.format == 32 &&
          Atom(E.xclient.data.l[0]) == WmDeleteWindow)
        Quit = true;
      break;
    case KeyPress:
    case ButtonPress:
      if (Fullscreen) Quit = true;
      break;
    case MotionNotify:
      // A move event at the start position, such as one that comes when the window
      // appears under a still pointer, is no move; one pixel off is.
      if (Fullscreen && (E.xmotion.x_root != StartX || E.xmotion.y_root != StartY)) Quit = true;
      break;
  }
}

bool TX11Saver::Run() {
  const int Fd = ConnectionNumber(D);
  // Woken once a display frame (as a stock hack sleeps between its frames), the saver
  // runs the ticks that are due (TicksAFrame at most), then presents; events are read at
  // each wake-up.
  const int64_t Frame = Pacer.Frame();
  const int64_t Period = O.DelayMicroseconds * 1000;
  TTickPacer Ticks(Period, TicksAFrame(Frame, Period));
  Ticks.Restart(NowNanoseconds());
  int64_t Wake = NowNanoseconds();
  bool WasPaused = false;
  for (;;) {
    // XPending flushes what is still buffered, then reads what has arrived.
    while (!Quit && XPending(D) > 0) {
      XEvent Event;
      XNextEvent(D, &Event);
      Handle(Event);
    }
    if (LayoutChanged && !Quit) {
      LayoutChanged = false;
      if (std::string Error = LayOut(); !Error.empty()) Failure = Error;
    }
    if (!Failure.empty()) return false;
    if (Quit || StopSignalTaken() || WatchedGone) return true;
    if (OtherError) return false;
    if (Power) PoweredDown = Power->Down(NowNanoseconds());
    // After a pause the meter's first figures cover only the time since.
    if (WasPaused && !Paused() && Fps) Fps->Restart();
    WasPaused = Paused();

    if (Paused()) {
      // Nothing to see: sleep until an event, or until the monitors' power is to be asked
      // again, then go on from where it stopped.
      XFlush(D);
      if (XEventsQueued(D, QueuedAlready) == 0) {
        pollfd P{Fd, POLLIN, 0};
        const timespec Until = Timespec(TMonitorPower::AskEveryNanoseconds);
        PollOpenToStopSignals(&P, 1, Power && Power->Known() ? &Until : nullptr);
      }
      Ticks.Restart(NowNanoseconds());
      continue;
    }
    int64_t Now = NowNanoseconds();
    if (Now >= Wake) {
      // The shared pixels are the server's until it has read the last frame.
      for (TSaverWindow &W : Windows) W.Presenter->WaitUntilRead();
      for (int64_t Due = Ticks.TakeDue(Now); Due > 0; --Due) {
        for (TSaverWindow &W : Windows) W.Battle->Tick();
        if (Fps) Fps->Tick();
      }
      if (Pacer.Due(Now)) {
        for (TSaverWindow &W : Windows) W.Canvas->Present();
        if (Fps) Fps->Draw();
      }
      XFlush(D);
      // The next wake-up: the next frame, or the next tick where ticks are the slower.
      Wake += Frame;
      if (Wake <= Now) Wake = Now + Frame;
      Wake = std::max(Wake, Ticks.Next());
      Now = NowNanoseconds();
    }
    // Only a stop signal, or the time, ends the wait: the events wait for the next
    // wake-up, a frame at most.
    const timespec Timeout = Timespec(Wake > Now ? Wake - Now : 0);
    PollOpenToStopSignals(nullptr, 0, &Timeout);  // EINTR: a stop signal, seen above
  }
}

}  // namespace

int RunX11Saver(const X11Options &O, SettingsValues Settings, int Argc, char **Argv) {
  std::string Name = O.Display;
  if (Name.empty()) {
    const char *Env = std::getenv("DISPLAY");
    if (Env == nullptr || *Env == '\0')
      return Fail("no X display: DISPLAY is not set (give --display NAME)");
    Name = Env;
  }
  Display *D = XOpenDisplay(Name.c_str());
  if (D == nullptr) return Fail("cannot open the X display '" + Name + "'");
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);

  int ExitStatus = 0;
  {
    TX11Saver Saver(D, O, Settings, Argc, Argv);
    const std::string Error = Saver.Open();
    if (!Error.empty()) {
      ExitStatus = Fail(Error);
    } else if (!Saver.Run()) {
      ExitStatus = Fail(Saver.RunError());
    }
  }
  XCloseDisplay(D);
  // As the Windows saver does when its window is destroyed; a value given for this run
  // only must not reach the file.
  if (ExitStatus == 0 && UsesSettingsFile(O) && !O.MisailNum && !O.Markers) SaveSettings();
  return ExitStatus;
}
