#include "shell/monitors.h"

#include <algorithm>
#include <climits>

#include "ui/pixel_scale.h"

static int64_t Area(const TRect &R) {
  return (int64_t{R.Right} - R.Left) * (int64_t{R.Bottom} - R.Top);
}

static bool Holds(const TRect &Outer, const TRect &Inner) {
  return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
         Outer.Bottom >= Inner.Bottom;
}

std::vector<TMonitorWindow> MonitorWindows(const std::vector<TMonitor> &Monitors) {
  std::vector<const TMonitor *> Order;
  for (const TMonitor &M : Monitors)
    if (M.Primary) Order.push_back(&M);
  for (const TMonitor &M : Monitors)
    if (!M.Primary) Order.push_back(&M);

  std::erase_if(Order, [](const TMonitor *M) {
    return M->Bounds.Right <= M->Bounds.Left || M->Bounds.Bottom <= M->Bounds.Top;
  });
  // A monitor that shows part of another (a mirror, or a smaller mode on a cloned
  // output) belongs to the largest monitor holding it: one area, one battle.
  std::vector<const TMonitor *> Areas;
  for (const TMonitor *M : Order) {
    const TMonitor *Largest = M;
    for (const TMonitor *Other : Order)
      if (Area(Other->Bounds) > Area(Largest->Bounds) && Holds(Other->Bounds, M->Bounds))
        Largest = Other;
    Areas.push_back(Largest);
  }

  std::vector<TMonitorWindow> Windows;
  for (const TMonitor *M : Areas) {
    if (int(Windows.size()) == MaxMonitorWindows) break;
    const int64_t Width = int64_t{M->Bounds.Right} - M->Bounds.Left;
    const int64_t Height = int64_t{M->Bounds.Bottom} - M->Bounds.Top;
    const int64_t Right = M->Bounds.Left + std::min<int64_t>(Width, MaxMonitorSide);
    const int64_t Bottom = M->Bounds.Top + std::min<int64_t>(Height, MaxMonitorSide);
    if (Right > INT32_MAX || Bottom > INT32_MAX) continue;
    const TRect Bounds{M->Bounds.Left, M->Bounds.Top, int32_t(Right), int32_t(Bottom)};
    if (std::any_of(Windows.begin(), Windows.end(),
                    [&](const TMonitorWindow &W) { return W.Bounds == Bounds; }))
      continue;
    TMonitorWindow Window{Bounds, 1, M->Dpi};
    Window.Scale = WindowPixelScale(PixelScaleForDpi(M->Dpi), Window.Width(), Window.Height());
    Windows.push_back(Window);
  }
  return Windows;
}
