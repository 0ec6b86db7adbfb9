// At most one presented frame in each display frame, whatever the tick rate.
#pragma once

#include <cstdint>

class TFramePacer {
 public:
  explicit TFramePacer(int64_t FrameNanoseconds) : FFrame(FrameNanoseconds) {}
  int64_t Frame() const { return FFrame; }
  // Whether a frame may be presented at Now; if so it counts as presented.
  bool Due(int64_t Now);

 private:
  int64_t FFrame;
  int64_t FNext = 0;
};
