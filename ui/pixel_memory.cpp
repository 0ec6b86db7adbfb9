// Pixels from the ordinary heap, where the platform has nothing better to offer (the
// browser's one flat memory; Windows, whose large pages need a privilege).
#include "ui/pixel_memory.h"

#include <new>

uint32_t *AllocatePixels(std::size_t Count) {
  if (Count == 0) return nullptr;
  return new (std::nothrow) uint32_t[Count]();
}

void FreePixels(uint32_t *Pixels) { delete[] Pixels; }
