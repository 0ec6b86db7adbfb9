#include "platform/win32/tick_timer.h"

#include <algorithm>

static int64_t PerformanceCounter() {
  LARGE_INTEGER Now;
  QueryPerformanceCounter(&Now);
  return Now.QuadPart;
}

static int64_t CounterFrequency() {
  LARGE_INTEGER F;
  QueryPerformanceFrequency(&F);
  return F.QuadPart > 0 ? F.QuadPart : 1;
}

// A waitable timer, high-resolution where the system has one.
static HANDLE CreateTickTimer() {
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
  if (HANDLE Timer = CreateWaitableTimerExW(nullptr, nullptr,
                                            CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
    return Timer;
  return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

TTickTimer::TTickTimer()
    : Timer(CreateTickTimer()),
      Frequency(CounterFrequency()),
      Pacer(Frequency / TicksPerSecond, MaxCatchUp) {
  Resume();
}

TTickTimer::~TTickTimer() {
  if (Timer) CloseHandle(Timer);
}

void TTickTimer::Pause() {
  if (Timer) CancelWaitableTimer(Timer);
}

void TTickTimer::Resume() {
  const int64_t Now = PerformanceCounter();
  Pacer.Restart(Now);
  SetFor(Now);
}

int TTickTimer::TakeDue() {
  const int64_t Now = PerformanceCounter();
  const int Due = int(Pacer.TakeDue(Now));
  SetFor(Now);
  return Due;
}

void TTickTimer::SetFor(int64_t Now) {
  // Relative due times are negative, in 100-nanosecond units; at least one.
  const int64_t Wait = std::max<int64_t>(1, (Pacer.Next() - Now) * 10000000 / Frequency);
  LARGE_INTEGER DueTime;
  DueTime.QuadPart = -Wait;
  if (Timer) SetWaitableTimer(Timer, &DueTime, 0, nullptr, nullptr, FALSE);
}
