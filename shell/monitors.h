// The full-screen saver over several monitors: one window exactly over each monitor, each
// with its own battle at its own pixel scale, so that every screen looks like a
// single-monitor saver. The rule that turns the system's monitors into windows; no
// platform header.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/ui.h"

// A monitor as the system describes it: its rectangle on the virtual screen (which may
// start at negative coordinates), its density in pixels per inch (0 or less: unknown,
// drawn at scale 1) and whether it is the primary monitor.
struct TMonitor {
  TRect Bounds;
  double Dpi;
  bool Primary;
};

// A saver window: the monitor's rectangle and the scale its battle is drawn at. The
// battle's field is the window's size over the scale.
struct TMonitorWindow {
  TRect Bounds;
  int32_t Scale;
  double Dpi;  // the monitor's
  int32_t Width() const { return Bounds.Right - Bounds.Left; }
  int32_t Height() const { return Bounds.Bottom - Bounds.Top; }
  int32_t FieldWidth() const { return Width() / Scale; }
  int32_t FieldHeight() const { return Height() / Scale; }
};

constexpr int MaxMonitorWindows = 64;
// The most pixels a window may span either way; a larger monitor keeps its top-left.
constexpr int32_t MaxMonitorSide = 32767;

// One window per monitor, the primary first, the others in the order given. Left out: a
// monitor of no area, and one that lies wholly inside another (a mirror, of the same
// size or smaller), whose area is the largest such monitor's, in its place in the order;
// past MaxMonitorWindows, the rest. The scale is PixelScaleForDpi of the monitor's
// density, as far as the window holds it (WindowPixelScale).
std::vector<TMonitorWindow> MonitorWindows(const std::vector<TMonitor> &Monitors);
