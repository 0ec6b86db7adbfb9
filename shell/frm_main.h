// The saver window as the battle sees it: the form it draws on, with the timer's handler.
// Each platform's window fills in the client size and the canvas before the battle is
// reset, and runs the handler on its timer. Window events that end a saver are each
// platform's own.
#pragma once

#include "display/battle_form.h"

class TfrmMain : public TBattleForm {
 public:
  // The OnTimer handler of the battle timer: one battle tick.
  void cTimerTimer(TObject *Sender);
};
