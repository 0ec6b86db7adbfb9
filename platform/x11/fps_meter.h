// --fps: the ticks a second and this process's CPU load, measured over each second and
// drawn in the top-left corner of a window, in X's "fixed" font, over the battle.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

class TFpsMeter {
 public:
  TFpsMeter(Display *Dpy, Window Target);
  ~TFpsMeter();
  TFpsMeter(const TFpsMeter &) = delete;
  TFpsMeter &operator=(const TFpsMeter &) = delete;

  // After a pause the first figures cover only the time since.
  void Restart();
  // Counts a battle tick; once a second has passed, the figures are measured anew.
  void Tick();
  // Draws the last figures; after every presented frame, as the battle paints over them.
  void Draw();

 private:
  Display *D;
  Window Target;
  GC Gc;
  XFontStruct *Font = nullptr;
  int64_t Since, CpuSince;
  int Ticks = 0;
  char Lines[2][24] = {"FPS: -", "Load: -"};
};
