#include "shell/frm_main.h"

#include "battle/battle.h"

void TfrmMain::cTimerTimer(TObject * /*Sender*/) { BattleTick(); }
