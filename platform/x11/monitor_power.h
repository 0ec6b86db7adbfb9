// Whether the monitors are powered down: the server's DPMS level, standby, suspend or off,
// as a desktop's energy settings leave it. Nobody sees a saver then, so it rests.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

class TMonitorPower {
 public:
  // Asks once whether the server has DPMS; a server without it is never asked again.
  explicit TMonitorPower(Display *Dpy);
  // Whether the server can say.
  bool Known() const { return FKnown; }
  // Whether the monitors were powered down when last asked; the server is asked at most
  // once a second (Now on the monotonic clock, in nanoseconds), as the asking is a round
  // trip.
  bool Down(int64_t Now);

  static constexpr int64_t AskEveryNanoseconds = 1000000000;

 private:
  Display *D;
  bool FKnown = false;
  bool FDown = false;
  int64_t FNextAsk = 0;
};
