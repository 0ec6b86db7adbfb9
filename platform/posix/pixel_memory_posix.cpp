// Pixels in memory aligned to, and asking for, the kernel's 2 MiB transparent huge pages
// (where it has none, madvise just fails and the pages stay small).
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "ui/pixel_memory.h"

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
}

uint32_t *AllocatePixels(std::size_t Count) {
  if (Count == 0 || Count > (SIZE_MAX - HugePage) / sizeof(uint32_t)) return nullptr;
  const std::size_t Bytes = (Count * sizeof(uint32_t) + HugePage - 1) / HugePage * HugePage;
  void *Memory = nullptr;
  if (posix_memalign(&Memory, HugePage, Bytes) != 0) return nullptr;
  madvise(Memory, Bytes, MADV_HUGEPAGE);
  std::memset(Memory, 0, Bytes);
  return static_cast<uint32_t *>(Memory);
}

void FreePixels(uint32_t *Pixels) { std::free(Pixels); }
