// The window a battle draws on, as its drawing sees it: the client area and the canvas
// (of the form), the hidden pictures the canvas copies from and the launcher markers.
// The shell's saver form is one; it hands the form of the battle it runs down to the
// drawing and the reset through frmMain.
#pragma once

#include "ui/ui.h"

class TBattleForm : public TForm {
 public:
  TBattleForm();
  TBattleForm(const TBattleForm &) = delete;  // its markers point into it
  TBattleForm &operator=(const TBattleForm &) = delete;

  TImage imgRes;
  TShape shpBaseL, shpBaseC, shpBaseR;
  TImage imgScad1, imgScad2, imgScad3;
  // The launcher markers in the order the window paints them.
  const TShape *const BaseMarkers[3] = {&shpBaseL, &shpBaseC, &shpBaseR};
};

// The saver window whose battle is running: the one the drawing operations draw on and
// whose client size a reset takes as the field. Null while no battle runs.
extern TBattleForm *frmMain;
