// The battle drawn in memory and presented on a Wayland surface through wl_shm buffers:
// only the rectangles that changed are copied and handed over as buffer damage, and
// only when the compositor has asked for a frame (a frame callback). A buffer the
// compositor still holds is never drawn into.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>

#include "ui/change_canvas.h"
#include "ui/raster_canvas.h"

// The wl_shm formats the canvas can fill: 32-bit pixels, B G R X or B G R A in memory,
// which is the raster's 0x00RRGGBB (or 0xFFRRGGBB) on a little-endian machine.
enum class TShmFormat { Unusable, Xrgb8888, Argb8888 };
// The better of two formats the compositor offers (Xrgb8888 wins: no alpha to keep).
TShmFormat BetterShmFormat(TShmFormat Have, uint32_t Offered);

class TWaylandCanvas : public TChangeCanvas {
 public:
  static constexpr int BufferCount = 2;

  TWaylandCanvas(wl_shm *Shm, TShmFormat Format, wl_surface *Surface);
  ~TWaylandCanvas() override;
  TWaylandCanvas(const TWaylandCanvas &) = delete;
  TWaylandCanvas &operator=(const TWaylandCanvas &) = delete;

  // A new all-black raster of Width x Height device pixels drawn at Scale, and its shm
  // buffers; all of it counts as changed. Allocates: call it on a new size, never in a
  // tick. False, with nothing to draw on, when the memory cannot be had.
  bool Resize(int32_t Width, int32_t Height, int32_t Scale);
  TRasterCanvas *Raster() const { return FRaster.get(); }

  // Whether the compositor wants a frame: none was committed yet, or the last one's
  // frame callback has come.
  bool FrameWanted() const { return FFrameWanted; }
  // Whether a ground flash's peak waits in a buffer for the next Present: ticks should
  // stop until it is shown.
  bool PeakWaiting() const { return FPeak >= 0; }
  // Commits the changes since the last frame (or the waiting peak) in a free buffer,
  // with their damage and a frame callback. False when every buffer is still the
  // compositor's: the changes wait, and a buffer's release is an event to wake for.
  bool Present();

 protected:
  void PenChanging(TColor From, TColor To) override;

 private:
  struct TBuffer {
    TWaylandCanvas *Owner = nullptr;
    wl_buffer *Buffer = nullptr;
    uint32_t *Pixels = nullptr;
    bool Busy = false;      // the compositor's until its release
    bool AllStale = true;   // everything must be copied before its next use
    int32_t StaleCount = 0; // rectangles that changed since it was last filled
    std::unique_ptr<TRect[]> Stale;
  };
  static void OnRelease(void *Data, wl_buffer *Buffer);
  static void OnFrameDone(void *Data, wl_callback *Callback, uint32_t Time);
  static const wl_buffer_listener BufferListener;
  static const wl_callback_listener FrameListener;

  void Release();
  int FreeBuffer() const;
  // Copies into buffer Index what it lacks and Count new rectangles, and notes them as
  // stale in the other buffers.
  void Fill(int Index, const TRect *Rects, int32_t Count);
  void Commit(int Index, const TRect *Rects, int32_t Count);

  wl_shm *FShm;
  TShmFormat FFormat;
  wl_surface *FSurface;
  std::unique_ptr<TRasterCanvas> FRaster;
  TBuffer FBuffers[BufferCount];
  void *FMemory = nullptr;
  size_t FMemorySize = 0;
  wl_callback *FFrame = nullptr;
  bool FFrameWanted = true;
  int FPeak = -1;  // the buffer holding a peak not yet committed
  int32_t FPeakCount = 0;
  std::unique_ptr<TRect[]> FTaken;  // MaxRects
  std::unique_ptr<TRect[]> FPeakRects;
};
