// Memory for a canvas's pixels, from the platform. A field drawn at a pixel scale is tens
// of megabytes, and each sprite's rows lie a page or more apart: where the platform has
// large pages, they spare the processor most of its page-table walks.
#pragma once

#include <cstddef>
#include <cstdint>

// Count pixels, all 0; null when the memory cannot be had.
uint32_t *AllocatePixels(std::size_t Count);
// Gives back what AllocatePixels gave (null does nothing).
void FreePixels(uint32_t *Pixels);
