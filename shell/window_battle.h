// A battle on a window: the one way every driver (the Windows saver, the X11 saver, the
// page, the recorder, the benchmark) starts a battle and ticks it, whether it runs one
// battle or one on each monitor.
#pragma once

#include <cstdint>
#include <ctime>

#include "battle/battle_state.h"
#include "settings/settings.h"
#include "shell/frm_main.h"
#include "ui/scaled_canvas.h"

// The calendar time in whole seconds: what a battle is seeded with when no seed is given.
inline uint32_t CalendarSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

// The saver window as the battle sees it, the pixel-scale canvas between the battle and
// the window's own canvas, and the battle's state while another battle is current.
class TWindowBattle {
  // While another battle is current; a fresh one is empty. First: it is aligned to a cache
  // line, and the members after it then pack without padding.
  TBattleState State{};

 public:
  // Real is the window's canvas, in real pixels; it must outlive this battle.
  explicit TWindowBattle(TCanvas &Real);
  ~TWindowBattle();
  TWindowBattle(const TWindowBattle &) = delete;
  TWindowBattle &operator=(const TWindowBattle &) = delete;

  TfrmMain Form;
  TScaledCanvas Canvas;

  // Starts a new battle on a window of Width x Height real pixels drawn at Scale (as far
  // as the window holds it: WindowPixelScale), so that the field is the window over the
  // scale: sizes the form and resets the battle (ResetBattle) with Seed and Settings. The
  // battles of several monitors take seeds apart, so that screens do not mirror each
  // other. The battle's level is kept, as a reset keeps it. The battle is current
  // afterwards; the window repaints itself.
  void Start(int32_t Width, int32_t Height, int32_t Scale, uint32_t Seed,
             SettingsValues Settings);
  // One tick, with this battle made current first.
  void Tick();
  // Makes this battle the one in the globals and frmMain its form, keeping the state of
  // the one that was current. Cheap when it is current already.
  void MakeCurrent();

 private:
  bool Saved = false;  // State has been saved once
};
