// How large a pixel of the battle is on an X screen: the automatic choice of the pixel
// scale from what the desktop and the server say about the screen's density. No X11
// header, so that the choice can be tested without a display.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/pixel_scale.h"  // WindowPixelScale

// A screen as the server describes it: its size in pixels and in millimetres (0 or less
// where the server does not know).
struct TScreenMetrics {
  int32_t WidthPixels, HeightPixels;
  int32_t WidthMm, HeightMm;
};

// The physical densities believed, in pixels per inch. Outside them a size in
// millimetres is taken for a made-up one: 16 x 9 or 16 x 10 mm (an aspect ratio in
// place of a size) gives thousands, a projector's or a TV's guess a few dozen.
constexpr double MinPhysicalDpi = 48;
constexpr double MaxPhysicalDpi = 600;
// The most the two axes' densities may differ, as a ratio: pixels are square on any
// screen made this century, so more means one of the sizes is wrong.
constexpr double MaxPhysicalAxisRatio = 1.2;

// An Xft.dpi resource value: a positive decimal number ("96", "144.5"), blanks around it
// allowed. Anything else (empty, a sign, an exponent, a comma, a unit, zero, more than
// 15 digits) is nullopt: the resource counts as unset.
std::optional<double> ParseDpiResource(const char *Text);

// The density from the screen's size in millimetres, where it is plausible: both sizes
// known, each axis's density within MinPhysicalDpi .. MaxPhysicalDpi, the two within
// MaxPhysicalAxisRatio of each other. Their mean, or nullopt.
std::optional<double> PhysicalDpi(const TScreenMetrics &Screen);

// The density a screen or a monitor is drawn for automatically: Xft.dpi (XftDpi: the
// resource's value, null when unset) where it holds a density, else the plausible
// physical size, else 96.
double AutoDpi(const char *XftDpi, const TScreenMetrics &Screen);

// The automatic scale: PixelScaleForDpi of AutoDpi, so 1 when neither says anything.
int32_t AutoPixelScale(const char *XftDpi, const TScreenMetrics &Screen);
