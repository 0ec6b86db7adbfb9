// The saver's windows on Win32: a full-screen window over each monitor, or the preview
// inside the window the display settings give; the battle timer; the input that ends
// the saver; the password check; the settings saved once at the end.
#include "platform/win32/saver_windows.h"

#include <windowsx.h>

#include <cstring>

#include "battle/battle.h"
#include "platform/win32/registry.h"
#include "platform/win32/settings_win32.h"
#include "settings/settings.h"
#include "shell/switches.h"
#include "shell/tick_pacer.h"

int32_t SaverMode = smPreview;
HWND PreviewParent = nullptr;

TSaverWindow *SaverWindow = nullptr;

// The cursor's display count as ShowCursor last gave it: the cursor shows at 0 or more.
static int CursorCount = 0;
static void ShowCursorCounted(BOOL Show) { CursorCount = ShowCursor(Show); }

// The density of one monitor, or of the window (the preview), in pixels per inch. The
// calls that tell them (shcore's GetDpiForMonitor, Windows 8.1; GetDpiForWindow, Windows
// 10 1607) are looked up at run time: where one is missing, so is a density per monitor,
// and the screen's one density is the answer.
static int WindowDpi(HWND Window) {
  using TGetDpiForWindow = UINT(WINAPI *)(HWND);
  UINT Dpi = 0;
  if (auto Get = ProcAddress<TGetDpiForWindow>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"))
    Dpi = Get(Window);
  return Dpi != 0 ? int(Dpi) : ScreenDpi();
}

struct TMonitorList {
  std::vector<TMonitor> Monitors;
  HRESULT(WINAPI *GetDpi)(HMONITOR, int, UINT *, UINT *) = nullptr;
  int FallbackDpi = 96;
};

static BOOL CALLBACK AddMonitor(HMONITOR Monitor, HDC, LPRECT, LPARAM Data) {
  auto &List = *reinterpret_cast<TMonitorList *>(Data);
  MONITORINFO Info{};
  Info.cbSize = sizeof Info;
  if (!GetMonitorInfoW(Monitor, &Info)) return TRUE;
  constexpr int EffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  UINT X = 0, Y = 0;
  const bool Known = List.GetDpi && SUCCEEDED(List.GetDpi(Monitor, EffectiveDpi, &X, &Y)) && X;
  const RECT &R = Info.rcMonitor;
  List.Monitors.push_back({{int32_t(R.left), int32_t(R.top), int32_t(R.right), int32_t(R.bottom)},
                           double(Known ? X : UINT(List.FallbackDpi)),
                           (Info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

// The full-screen windows for the monitors as they are now; where the system lists none
// that can hold a window, one over the whole virtual screen at the screen's density.
static std::vector<TMonitorWindow> MonitorLayout() {
  TMonitorList List;
  List.FallbackDpi = ScreenDpi();
  HMODULE Shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (Shcore) List.GetDpi = ProcAddress<decltype(List.GetDpi)>(Shcore, "GetDpiForMonitor");
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&List));
  if (Shcore) FreeLibrary(Shcore);
  std::vector<TMonitorWindow> Windows = MonitorWindows(List.Monitors);
  if (Windows.empty()) {
    const int X = GetSystemMetrics(SM_XVIRTUALSCREEN), Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    Windows = MonitorWindows({{{X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                Y + GetSystemMetrics(SM_CYVIRTUALSCREEN)},
                               double(List.FallbackDpi), true}});
  }
  if (Windows.empty()) Windows.push_back({{0, 0, 1, 1}, 1, double(List.FallbackDpi)});
  return Windows;
}

// Posted to the main form when the monitors change: the layout is redone from the loop,
// never inside whatever sent the change.
constexpr UINT WM_LAYOUT = WM_APP + 1;
// While the password prompt runs its own message loop, a plain window timer keeps the
// battles going; the loop's waitable timer is not waited on then.
constexpr UINT_PTR PromptTimerId = 1;

// The power settings the battles rest by, as winnt.h names them: GUID_CONSOLE_DISPLAY_STATE
// (0 off, 1 on, 2 dimmed), GUID_POWER_SAVING_STATUS (battery saver: 0 off, 1 on) and
// GUID_ENERGY_SAVER_STATUS (Windows 11 24H2 on: 0 off, 1 standard, 2 high savings).
// mingw-w64's headers lack the last two.
constexpr GUID DisplayStateSetting = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr GUID BatterySaverSetting = {
    0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};
constexpr GUID EnergySaverSetting = {
    0x550e8400, 0xe29b, 0x41d4, {0xa7, 0x16, 0x44, 0x66, 0x55, 0x44, 0x00, 0x00}};

// Another process (the tests) asks the main form how many ticks have run with this
// message: the one way to see from outside that a resting battle stands still.
static UINT TicksRunMessage() {
  static const UINT Message = RegisterWindowMessageW(L"Tolvane.TicksRun");
  return Message;
}

TSaverWindow::TSaverWindow() : Settings(RunSettings({}, {})) {
  SaverWindow = this;
  POINT Cursor{0, 0};
  if (SaverMode == smRun) {
    const std::vector<TMonitorWindow> Layout = MonitorLayout();
    GetCursorPos(&Cursor);
    ShowCursorCounted(FALSE);
    Create(Layout[0]);
    LayOut(Layout);
  } else {
    RECT Parent{0, 0, 0, 0};
    GetWindowRect(PreviewParent, &Parent);
    TMonitorWindow Place{{0, 0, int32_t(Parent.right - Parent.left),
                          int32_t(Parent.bottom - Parent.top)},
                         1, 96};
    Create(Place);
    Place.Dpi = WindowDpi(Handle);
    Place.Scale = WindowPixelScale(PixelScaleForDpi(Place.Dpi), Place.Width(), Place.Height());
    Start(Place, CalendarSeconds(), Settings);
  }
  StartCursorPos = Cursor;
  cTimer = std::make_unique<TTickTimer>();
  TimerRunning = true;
  Application->WaitFor = cTimer->Handle();
  Application->OnSignal = OnTimerSignal;
  TicksRunMessage();
  ListenToPower();
}

TSaverWindow::TSaverWindow(const TMonitorWindow &Place) { Create(Place); }

TSaverWindow::~TSaverWindow() {
  if (SaverWindow != this) return;
  StopListeningToPower();
  FormDestroy(this);
  Application->WaitFor = nullptr;
  Application->OnSignal = nullptr;
  cTimer.reset();
  Others.clear();
  Battle.reset();
  Canvas.reset();
  SaverWindow = nullptr;
}

void TSaverWindow::Create(const TMonitorWindow &Place) {
  Origin = {Place.Bounds.Left, Place.Bounds.Top};
  CreateHandle(Place.Width(), Place.Height());
  Canvas = std::make_unique<TGdiCanvas>(Handle, Place.Scale);
  Battle = std::make_unique<TWindowBattle>(*Canvas);
}

void TSaverWindow::Start(const TMonitorWindow &Place, uint32_t Seed, SettingsValues Settings) {
  if (SaverMode == smRun) {
    Origin = {Place.Bounds.Left, Place.Bounds.Top};
    SetWindowPos(Handle, HWND_TOPMOST, Origin.x, Origin.y, Place.Width(), Place.Height(),
                 SWP_NOACTIVATE);
  }
  // Each of the battle's pixels is a Scale x Scale block: the window is then a window on
  // a screen of Dpi / Scale, at 96 or near it. The markers, laid out 8 x 8, follow that
  // density like every form's components.
  const TFormFont FormFont = CreateFormFont(int(Place.Dpi) / Place.Scale);
  DeleteObject(FormFont.Font);  // only its height is needed: no text is drawn here
  for (TShape *Marker : {&Form().shpBaseL, &Form().shpBaseC, &Form().shpBaseR})
    Marker->Width = Marker->Height = ScaleToText(8, FormFont.TextHeight);
  Canvas->SetScale(Place.Scale);
  RECT Client;
  GetClientRect(Handle, &Client);
  Battle->Start(Client.right, Client.bottom, Place.Scale, Seed, Settings);
  InvalidateRect(Handle, nullptr, FALSE);
}

void TSaverWindow::LayOut(const std::vector<TMonitorWindow> &Layout) {
  // Each monitor's battle is seeded apart, so that screens do not mirror each other.
  const uint32_t Seed = CalendarSeconds();
  Start(Layout[0], Seed, Settings);
  for (size_t K = 1; K < Layout.size(); K++) {
    if (K > Others.size()) {
      Others.push_back(std::unique_ptr<TSaverWindow>(new TSaverWindow(Layout[K])));
      // Before the saver shows, Show shows them all.
      if (IsWindowVisible(Handle)) ShowWindow(Others.back()->Handle, SW_SHOWNA);
    }
    Others[K - 1]->Start(Layout[K], Seed + uint32_t(K), Settings);
  }
  Others.resize(Layout.size() - 1);
}

void TSaverWindow::TickDue() {
  if (!TimerRunning) return;
  for (int Due = cTimer ? cTimer->TakeDue() : 0; Due > 0; --Due) {
    Battle->Tick();
    for (auto &Other : Others) Other->Battle->Tick();
    ++TicksRun;
  }
}

void TSaverWindow::ListenToPower() {
  // Windows sends each setting's present state at once, so a saver started with the
  // display off or under battery saver rests from its first message.
  for (const GUID *Setting : {&DisplayStateSetting, &BatterySaverSetting, &EnergySaverSetting})
    if (HPOWERNOTIFY Notify =
            RegisterPowerSettingNotification(Handle, Setting, DEVICE_NOTIFY_WINDOW_HANDLE))
      PowerNotifications.push_back(Notify);
}

void TSaverWindow::StopListeningToPower() {
  for (HPOWERNOTIFY Notify : PowerNotifications) UnregisterPowerSettingNotification(Notify);
  PowerNotifications.clear();
}

void TSaverWindow::PowerSettingChanged(const POWERBROADCAST_SETTING &Setting) {
  // Each of the three is a DWORD; anything shorter says nothing.
  DWORD Value = 0;
  if (Setting.DataLength < sizeof Value) return;
  std::memcpy(&Value, Setting.Data, sizeof Value);
  if (IsEqualGUID(Setting.PowerSetting, DisplayStateSetting))
    DisplayOff = Value == 0;  // dimmed is still seen
  else if (IsEqualGUID(Setting.PowerSetting, BatterySaverSetting))
    BatterySaver = Value != 0;
  else if (IsEqualGUID(Setting.PowerSetting, EnergySaverSetting))
    EnergySaver = Value != 0;
  else
    return;
  RestOrRun();
}

void TSaverWindow::RestOrRun() {
  if (!cTimer || Resting() == !TimerRunning) return;
  if (Resting()) {
    // Nothing to wait for: the loop sleeps until a message comes. The windows keep
    // their pixels; nothing is repainted.
    cTimer->Pause();
    TimerRunning = false;
    Application->WaitFor = nullptr;
    return;
  }
  if (LayoutPending) {
    LayoutPending = false;
    PostMessageW(Handle, WM_LAYOUT, 0, 0);
  }
  cTimer->Resume();
  TimerRunning = true;
  Application->WaitFor = cTimer->Handle();
}

void TSaverWindow::OnTimerSignal() {
  if (SaverWindow) SaverWindow->TickDue();
}

void TSaverWindow::Show() {
  TWinForm::Show();
  for (auto &Other : Others) ShowWindow(Other->Handle, SW_SHOWNA);
}

void TSaverWindow::CreateParams(TCreateParams &P) {
  P.X = Origin.x;
  P.Y = Origin.y;
  P.Caption = L"frmMain";
  P.ExStyle |= WS_EX_TOPMOST;
  if (SaverMode == smPreview) {
    P.X = P.Y = 0;
    P.WndParent = PreviewParent;
    P.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    P.ExStyle &= ~DWORD(WS_EX_TOPMOST);
  }
  Application->OnMessage = AppMessage;
}

// Drops queued requests to close the saver or to start a screen saver anew.
void TSaverWindow::AppMessage(MSG &Msg, bool &Handled) {
  if (Msg.message == WM_SYSCOMMAND && (Msg.wParam == SC_CLOSE || Msg.wParam == SC_SCREENSAVE))
    Handled = true;
}

void TSaverWindow::CloseQuery(bool &CanClose) {
  SaverWindow->FormCloseQuery(this, CanClose);
}

LRESULT TSaverWindow::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Input on any monitor's window is the saver's: one close check, one start position.
  TSaverWindow &Saver = SaverWindow ? *SaverWindow : *this;
  switch (Msg) {
    case WM_TIMER:
      if (wParam == PromptTimerId && SaverWindow) SaverWindow->TickDue();
      return 0;
    case WM_DISPLAYCHANGE:
      if (SaverWindow && SaverMode == smRun) PostMessageW(SaverWindow->Handle, WM_LAYOUT, 0, 0);
      return 0;
    case WM_LAYOUT: {
      // Several changes may come at once: the layout is redone once for them all.
      MSG More;
      while (PeekMessageW(&More, Handle, WM_LAYOUT, WM_LAYOUT, PM_REMOVE)) {
      }
      // With the display off nothing draws: the new battles start when it is back.
      if (this == SaverWindow && DisplayOff)
        LayoutPending = true;
      else if (this == SaverWindow)
        LayOut(MonitorLayout());
      return 0;
    }
    case WM_POWERBROADCAST:
      if (wParam != PBT_POWERSETTINGCHANGE) break;
      if (lParam && this == SaverWindow)
        PowerSettingChanged(*reinterpret_cast<const POWERBROADCAST_SETTING *>(lParam));
      return TRUE;
    case WM_CLOSE:
      if (SaverWindow) SaverWindow->Close();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints it all
    case WM_PAINT: {
      PAINTSTRUCT Paint;
      HDC Dc = BeginPaint(Handle, &Paint);
      if (Canvas && Battle) Canvas->Paint(Dc, Form().BaseMarkers, 3);
      EndPaint(Handle, &Paint);
      return 0;
    }
    case WM_MOUSEMOVE:
      Saver.FormMouseMove(this, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      Saver.FormMouseDown(this);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Saver.FormKeyDown(this);
      return 0;
    case WM_SETCURSOR:
      // No cursor over the saver while it is hidden; during the password prompt it shows.
      if (SaverMode == smRun && CursorCount < 0) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      // A preview whose parent goes away (the display settings close it so) ends here:
      // left running it would also hold the preview mutex for good.
      if (SaverMode == smPreview) Application->Terminate();
      if (this == SaverWindow) StopListeningToPower();
      Handle = nullptr;
      return 0;
  }
  if (Msg == TicksRunMessage() && this == SaverWindow) return LRESULT(TicksRun);
  return TWinForm::WndProc(Msg, wParam, lParam);
}

// ---- The handlers -------------------------------------------------------------------

void TSaverWindow::FormMouseMove(TObject *Sender, int32_t X, int32_t Y) {
  // Client positions made screen positions: a monitor's window starts at its corner,
  // which may be negative. Real pixels, whatever the scale: a move of one pixel ends the
  // saver.
  const auto *Window = dynamic_cast<const TSaverWindow *>(Sender);
  const POINT Origin = Window ? Window->Origin : POINT{0, 0};
  if (SaverMode == smRun && (X + Origin.x != StartCursorPos.x || Y + Origin.y != StartCursorPos.y))
    SaverWindow->Close();
}

void TSaverWindow::FormMouseDown(TObject *) {
  if (SaverMode == smRun) SaverWindow->Close();
}

void TSaverWindow::FormKeyDown(TObject *) {
  if (SaverMode == smRun) SaverWindow->Close();
}

void TSaverWindow::FormCloseQuery(TObject *, bool &CanClose) {
  if (SaverMode != smRun) return;
  DWORD UsePassword = 0;
  {
    TRegistry Registry(HKEY_USERS);
    if (!Registry.OpenKey(L"\\.Default\\Control Panel\\Desktop") ||
        !Registry.ReadInteger(L"ScreenSaveUsePassword", UsePassword) || UsePassword != 1)
      return;
  }
  HMODULE Module = LoadLibraryA("PASSWORD.CPL");
  if (!Module) return;
  using TVerify = BOOL(WINAPI *)(HWND);
  if (auto Verify = ProcAddress<TVerify>(Module, "VerifyScreenSavePwd")) {
    ShowCursorCounted(TRUE);
    SetTimer(SaverWindow->Handle, PromptTimerId, 1000 / TicksPerSecond, nullptr);
    const BOOL Verified = Verify(SaverWindow->Handle);
    KillTimer(SaverWindow->Handle, PromptTimerId);
    if (!Verified) {
      CanClose = false;
      POINT Cursor{0, 0};
      GetCursorPos(&Cursor);
      StartCursorPos = Cursor;
      ShowCursorCounted(FALSE);
    }
  }
  FreeLibrary(Module);
}

void TSaverWindow::FormDestroy(TObject *) {
  ShowCursorCounted(TRUE);
  SaveSettingsAnywhere();
}
