// The monotonic clock the saver paces its ticks and frames by.
#pragma once

#include <time.h>

#include <cstdint>

inline int64_t NowNanoseconds() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return int64_t{T.tv_sec} * 1000000000 + T.tv_nsec;
}

// A span of Nanoseconds (0 or more) as the system's waits take it.
inline timespec Timespec(int64_t Nanoseconds) {
  return {time_t(Nanoseconds / 1000000000), long(Nanoseconds % 1000000000)};
}

// The time of a display frame at a refresh rate of Hz; outside 20 to 1000 Hz (unknown, or
// not believed), 1/60 s.
inline int64_t FrameNanosecondsAt(double Hz) {
  return Hz >= 20 && Hz <= 1000 ? int64_t(1e9 / Hz) : 1000000000 / 60;
}

// The most ticks Period apart one frame of Frame runs: a frame's worth and two more, so
// that the battle keeps its pace whatever the frame's phase, and after a stall skips ahead
// rather than catching up in a burst.
inline int64_t TicksAFrame(int64_t Frame, int64_t Period) {
  return Frame / (Period > 1 ? Period : 1) + 2;
}
