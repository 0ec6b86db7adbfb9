#include "platform/x11/frame_pacer.h"

bool TFramePacer::Due(int64_t At) {
  if (At < FNext) return false;
  // The next frame a frame on; after a stall, a frame from now rather than a burst.
  FNext = At - FNext < FFrame ? FNext + FFrame : At + FFrame;
  return true;
}
