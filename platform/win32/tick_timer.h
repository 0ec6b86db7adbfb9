// The battle timer on Win32: a waitable timer that the message loop waits on, set for the
// tick the shared pacer says is due next.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

#include "shell/tick_pacer.h"

// TicksPerSecond whatever the system timer's granularity: the waitable timer is
// high-resolution where the system has one (Windows 10 1803 on), else a plain one; each
// wake runs the ticks that are due by the performance counter. No timeBeginPeriod: it
// would cost power system-wide.
class TTickTimer {
 public:
  TTickTimer();  // the first tick is due one period from now
  ~TTickTimer();
  TTickTimer(const TTickTimer &) = delete;
  TTickTimer &operator=(const TTickTimer &) = delete;
  HANDLE Handle() const { return Timer; }
  // How many ticks are due now (0 .. MaxCatchUp), counted as run; the timer is then set
  // for the next one.
  int TakeDue();
  // Stops the timer: it is not signalled until Resume.
  void Pause();
  // The next tick is due one period from now, as at the start: the time paused is not
  // made up, so waking runs no burst of ticks.
  void Resume();

 private:
  // Sets the timer for the pacer's next tick, Now being the counter's time.
  void SetFor(int64_t Now);
  HANDLE Timer;
  int64_t Frequency;  // performance-counter units a second
  TTickPacer Pacer;   // in performance-counter units
};
