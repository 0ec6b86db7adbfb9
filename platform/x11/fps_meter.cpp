#include "platform/x11/fps_meter.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "platform/x11/clock.h"

namespace {

int64_t CpuNanoseconds() {
  timespec T;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return int64_t{T.tv_sec} * 1000000000 + T.tv_nsec;
}

}  // namespace

TFpsMeter::TFpsMeter(Display *Dpy, Window Target)
    : D(Dpy), Target(Target), Since(NowNanoseconds()), CpuSince(CpuNanoseconds()) {
  Font = XLoadQueryFont(D, "fixed");
  XGCValues V{};
  V.foreground = WhitePixel(D, DefaultScreen(D));
  V.background = BlackPixel(D, DefaultScreen(D));
  unsigned long Mask = GCForeground | GCBackground;
  if (Font) {
    V.font = Font->fid;
    Mask |= GCFont;
  }
  Gc = XCreateGC(D, Target, Mask, &V);
}

TFpsMeter::~TFpsMeter() {
  XFreeGC(D, Gc);
  if (Font) XFreeFont(D, Font);
}

void TFpsMeter::Restart() {
  Since = NowNanoseconds();
  CpuSince = CpuNanoseconds();
  Ticks = 0;
}

void TFpsMeter::Tick() {
  ++Ticks;
  const int64_t Now = NowNanoseconds();
  if (Now - Since >= 1000000000) {
    const int64_t Cpu = CpuNanoseconds();
    char Fps[24], Load[24];
    std::snprintf(Fps, sizeof Fps, "FPS: %.1f", Ticks * 1e9 / double(Now - Since));
    std::snprintf(Load, sizeof Load, "Load: %.1f%%",
                  100.0 * double(Cpu - CpuSince) / double(Now - Since));
    // Padded, so that a shorter text covers a longer one.
    std::snprintf(Lines[0], sizeof Lines[0], "%-12s", Fps);
    std::snprintf(Lines[1], sizeof Lines[1], "%-12s", Load);
    Since = Now;
    CpuSince = Cpu;
    Ticks = 0;
  }
}

void TFpsMeter::Draw() {
  if (!Font) return;
  const int Line = Font->ascent + Font->descent;
  for (int I = 0; I < 2; ++I)
    XDrawImageString(D, Target, Gc, 4, 4 + Font->ascent + I * Line, Lines[I],
                     int(std::strlen(Lines[I])));
}
