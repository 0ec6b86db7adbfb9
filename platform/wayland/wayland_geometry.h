// How a Wayland surface's buffer is sized and how large a pixel of the battle is on it.
// No Wayland header, so that the rules can be tested without a compositor.
#pragma once

#include <cstdint>

// The buffer of a surface of LogicalWidth x LogicalHeight (surface coordinates, as the
// compositor configures it).
struct TSurfaceGeometry {
  int32_t BufferWidth = 0, BufferHeight = 0;  // device pixels; 0 when nothing can be drawn
  int32_t BufferScale = 1;   // wl_surface.set_buffer_scale
  bool Viewport = false;     // a fractional scale: the buffer is shown at the logical size
                             // through wp_viewport, BufferScale 1
  int32_t PixelScale = 1;    // device pixels per battle pixel, each way
  bool Empty() const { return BufferWidth <= 0 || BufferHeight <= 0; }
};

// The largest buffer side drawn: no output is larger, and the buffers' memory stays
// within what a size in int32 can address.
constexpr int32_t MaxBufferSide = 16384;

// Fractional scales are in 120ths (wp_fractional_scale_v1.preferred_scale).
constexpr int32_t FractionalDenominator = 120;

// The geometry for a surface of the given logical size on an output of integer scale
// OutputScale (wl_output.scale, 1 when unknown), with the fractional-scale protocol's
// preferred scale Preferred120 where the compositor gives one and a viewport can show it
// (0 otherwise). ForcedScale is --scale (0: automatic). With a fractional scale the
// buffer holds the logical size times it, rounded, and the battle's pixel is the nearest
// whole number of device pixels to the scale (PixelScaleForDpi of 96 times it); with an
// integer scale the buffer is the logical size times it and so is the battle's pixel.
// Either way a battle pixel is a whole number of device pixels, never more than the
// buffer holds (WindowPixelScale). Sizes that are not positive, or whose buffer would be
// larger than MaxBufferSide, give an empty geometry.
TSurfaceGeometry SurfaceGeometry(int32_t LogicalWidth, int32_t LogicalHeight, int32_t OutputScale,
                                 int32_t Preferred120, int32_t ForcedScale);
