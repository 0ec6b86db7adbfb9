#include "shell/window_battle.h"

#include "battle/battle.h"

// The battle whose state is in the globals; null while none is (a fresh process, or the
// current one was destroyed: its state then goes with it).
static TWindowBattle *Current = nullptr;

TWindowBattle::TWindowBattle(TCanvas &Real) : Canvas(Real, 1) { Form.Canvas = &Canvas; }

TWindowBattle::~TWindowBattle() {
  if (Current == this) Current = nullptr;
  if (frmMain == &Form) frmMain = nullptr;
}

void TWindowBattle::MakeCurrent() {
  if (Current != this) {
    if (Current) {
      Current->State = LiveBattle;
      Current->Saved = true;
    }
    // With no battle in the globals, one that has never been put aside takes them as they
    // are: a process's one battle is just the globals, as if this layer were not there.
    if (Current || Saved) LiveBattle = State;
    Current = this;
  }
  frmMain = &Form;
}

void TWindowBattle::Start(int32_t Width, int32_t Height, int32_t Scale, uint32_t Seed,
                         SettingsValues Settings) {
  MakeCurrent();
  Canvas.SetScale(WindowPixelScale(Scale, Width, Height));
  Form.ClientWidth = Width / Canvas.Scale();
  Form.ClientHeight = Height / Canvas.Scale();
  Canvas.SetField(Form.ClientWidth, Form.ClientHeight);
  ResetBattle(Seed, Settings);
}

void TWindowBattle::Tick() {
  MakeCurrent();
  Form.cTimerTimer(&Form);
}
