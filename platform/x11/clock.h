// The monotonic clock the saver paces its ticks and frames by.
#pragma once

#include <time.h>

#include <cstdint>

inline int64_t NowNanoseconds() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return int64_t{T.tv_sec} * 1000000000 + T.tv_nsec;
}
