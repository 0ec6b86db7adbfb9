// Pixels in the WebAssembly heap: one flat memory, no pages to ask for.
#include <new>

#include "ui/pixel_memory.h"

uint32_t *AllocatePixels(std::size_t Count) {
  if (Count == 0) return nullptr;
  return new (std::nothrow) uint32_t[Count]();
}

void FreePixels(uint32_t *Pixels) { delete[] Pixels; }
