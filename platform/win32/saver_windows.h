// The saver's windows on Win32: in full screen one top-most window over each monitor, each
// with its own battle at its own pixel scale; in the preview one child window of the
// display settings' window. The first is the application's main form: it owns the others
// and the one battle timer for all of them.
#pragma once

#include <memory>
#include <vector>

#include "platform/win32/forms.h"
#include "platform/win32/gdi_canvas.h"
#include "platform/win32/tick_timer.h"
#include "shell/monitors.h"
#include "shell/window_battle.h"

extern int32_t SaverMode;
extern HWND PreviewParent;

class TSaverWindow : public TWinForm {
 public:
  // The main form: in full screen, over the primary monitor, with a window of its own for
  // each other monitor; else the preview over its parent. Resets their battles, starts
  // the timer and hides the cursor (full screen).
  TSaverWindow();
  ~TSaverWindow() override;

  // The window's form as the battle sees it.
  TfrmMain &Form() { return Battle->Form; }
  POINT Origin{0, 0};  // the window's top-left corner on the screen

  void CreateParams(TCreateParams &Params) override;
  void CloseQuery(bool &CanClose) override;
  void Show() override;
  static void AppMessage(MSG &Msg, bool &Handled);

  // The form's window events. They are the main form's, whichever window the input came
  // to: Sender is that window; X, Y are its client coordinates.
  POINT StartCursorPos{0, 0};  // screen position of the cursor when the saver started
  void FormMouseMove(TObject *Sender, int32_t X, int32_t Y);
  void FormMouseDown(TObject *Sender);
  void FormKeyDown(TObject *Sender);
  void FormCloseQuery(TObject *Sender, bool &CanClose);
  void FormDestroy(TObject *Sender);

 protected:
  LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;

 private:
  explicit TSaverWindow(const TMonitorWindow &Place);  // another monitor's window
  // Creates the window over Place (real pixels, screen coordinates) with its canvas.
  void Create(const TMonitorWindow &Place);
  // Puts the window over Place and starts a new battle on it.
  void Start(const TMonitorWindow &Place, uint32_t Seed, SettingsValues Settings);
  // (Main form, created over Layout[0]) the windows moved, made or removed to fit Layout,
  // each with a new battle.
  void LayOut(const std::vector<TMonitorWindow> &Layout);
  // (Main form) each tick that is due, on every window's battle in turn.
  void TickDue();
  static void OnTimerSignal();

  // (Main form) Resting: while the display is off, or the system saves energy (battery
  // saver, Energy Saver), no battle ticks or draws and the timer is not waited on; each
  // goes on from where it stopped when neither holds.
  void ListenToPower();
  void StopListeningToPower();
  void PowerSettingChanged(const POWERBROADCAST_SETTING &Setting);
  bool Resting() const { return DisplayOff || BatterySaver || EnergySaver; }
  void RestOrRun();
  std::vector<HPOWERNOTIFY> PowerNotifications;
  bool DisplayOff = false, BatterySaver = false, EnergySaver = false;
  bool TimerRunning = false;
  // (Main form) The settings every battle of the run takes, read once at the start.
  SettingsValues Settings{};
  bool LayoutPending = false;  // the monitors changed while the display was off
  uint64_t TicksRun = 0;

  std::unique_ptr<TGdiCanvas> Canvas;       // real pixels
  std::unique_ptr<TWindowBattle> Battle;    // its logical pixels, over Canvas
  std::vector<std::unique_ptr<TSaverWindow>> Others;  // (main form) the other monitors
  std::unique_ptr<TTickTimer> cTimer;       // (main form) the battle tick for all windows
};

extern TSaverWindow *SaverWindow;
