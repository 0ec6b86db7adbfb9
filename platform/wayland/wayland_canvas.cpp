#include "platform/wayland/wayland_canvas.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "display/drawing.h"
#include "display/pictures.h"

TShmFormat BetterShmFormat(TShmFormat Have, uint32_t Offered) {
  if (Offered == WL_SHM_FORMAT_XRGB8888) return TShmFormat::Xrgb8888;
  if (Offered == WL_SHM_FORMAT_ARGB8888 && Have == TShmFormat::Unusable) return TShmFormat::Argb8888;
  return Have;
}

const wl_buffer_listener TWaylandCanvas::BufferListener = {&TWaylandCanvas::OnRelease};
const wl_callback_listener TWaylandCanvas::FrameListener = {&TWaylandCanvas::OnFrameDone};

void TWaylandCanvas::OnRelease(void *Data, wl_buffer *) {
  static_cast<TBuffer *>(Data)->Busy = false;
}

void TWaylandCanvas::OnFrameDone(void *Data, wl_callback *Callback, uint32_t) {
  auto *Canvas = static_cast<TWaylandCanvas *>(Data);
  wl_callback_destroy(Callback);
  if (Canvas->FFrame == Callback) Canvas->FFrame = nullptr;
  Canvas->FFrameWanted = true;
}

TWaylandCanvas::TWaylandCanvas(wl_shm *Shm, TShmFormat Format, wl_surface *Surface)
    // Each damage rectangle is a request the compositor turns into a region: worth a few
    // hundred pixels' copy, so near neighbours are merged.
    : TChangeCanvas(256, 4), FShm(Shm), FFormat(Format), FSurface(Surface),
      FTaken(new TRect[MaxRects]), FPeakRects(new TRect[MaxRects]) {
  for (TBuffer &B : FBuffers) {
    B.Owner = this;
    B.Stale.reset(new TRect[MaxRects]);
  }
}

TWaylandCanvas::~TWaylandCanvas() {
  Release();
  if (FFrame) wl_callback_destroy(FFrame);
}

void TWaylandCanvas::Release() {
  FRaster.reset();
  for (TBuffer &B : FBuffers) {
    // Destroying a buffer the compositor holds is allowed: it keeps what it showed.
    if (B.Buffer) wl_buffer_destroy(B.Buffer);
    B.Buffer = nullptr;
    B.Pixels = nullptr;
    B.Busy = false;
    B.AllStale = true;
    B.StaleCount = 0;
  }
  if (FMemory) munmap(FMemory, FMemorySize);
  FMemory = nullptr;
  FMemorySize = 0;
  FPeak = -1;
}

bool TWaylandCanvas::Resize(int32_t Width, int32_t Height, int32_t Scale) {
  Release();
  if (FFormat == TShmFormat::Unusable || Width <= 0 || Height <= 0) return false;
  const size_t Stride = size_t(Width) * 4;
  const size_t One = Stride * size_t(Height);
  const size_t Size = One * BufferCount;
  if (Size / BufferCount / Stride != size_t(Height) || Size > size_t(INT32_MAX)) return false;
  const int Fd = memfd_create("tolvane-shm", MFD_CLOEXEC);
  if (Fd < 0) return false;
  if (ftruncate(Fd, off_t(Size)) != 0) {
    close(Fd);
    return false;
  }
  void *Memory = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  if (Memory == MAP_FAILED) {
    close(Fd);
    return false;
  }
  FMemory = Memory;
  FMemorySize = Size;
  wl_shm_pool *Pool = wl_shm_create_pool(FShm, Fd, int32_t(Size));
  const uint32_t Format =
      FFormat == TShmFormat::Xrgb8888 ? WL_SHM_FORMAT_XRGB8888 : WL_SHM_FORMAT_ARGB8888;
  for (int I = 0; I < BufferCount; ++I) {
    TBuffer &B = FBuffers[I];
    B.Pixels = reinterpret_cast<uint32_t *>(static_cast<char *>(Memory) + One * size_t(I));
    B.Buffer = wl_shm_pool_create_buffer(Pool, int32_t(One * size_t(I)), Width, Height,
                                         int32_t(Stride), Format);
    wl_buffer_add_listener(B.Buffer, &BufferListener, &B);
  }
  // The buffers keep the pool's memory; the pool and the descriptor are no longer needed.
  wl_shm_pool_destroy(Pool);
  close(Fd);

  const TPixelOrder Order = FFormat == TShmFormat::Argb8888 ? TPixelOrder::Argb : TPixelOrder::Xrgb;
  FRaster.reset(new (std::nothrow) TRasterCanvas(Width, Height, Scale, Order));
  if (!FRaster || FRaster->Width() != Width) {
    Release();
    return false;
  }
  FRaster->Prepare(SaverPictures);
  SetRaster(*FRaster);
  // A new size answers a configure: shown at once, whether or not a frame was asked for.
  FFrameWanted = true;
  return true;
}

int TWaylandCanvas::FreeBuffer() const {
  for (int I = 0; I < BufferCount; ++I)
    if (FBuffers[I].Buffer && !FBuffers[I].Busy && I != FPeak) return I;
  return -1;
}

namespace {
// R clipped to Width x Height; false when nothing is left.
bool Clip(const TRect &R, int32_t Width, int32_t Height, TRect &Out) {
  Out = {std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Width),
         std::min(R.Bottom, Height)};
  return Out.Left < Out.Right && Out.Top < Out.Bottom;
}
}  // namespace

void TWaylandCanvas::Fill(int Index, const TRect *Rects, int32_t Count) {
  TBuffer &B = FBuffers[Index];
  const int32_t Width = FRaster->Width(), Height = FRaster->Height();
  const uint32_t *From = FRaster->Pixels();
  const auto Copy = [&](const TRect &R) {
    TRect C;
    if (!Clip(R, Width, Height, C)) return;
    const size_t Bytes = size_t(C.Right - C.Left) * 4;
    for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
      const size_t At = size_t(Y) * size_t(Width) + size_t(C.Left);
      std::memcpy(B.Pixels + At, From + At, Bytes);
    }
  };
  if (B.AllStale) {
    std::memcpy(B.Pixels, From, size_t(Width) * size_t(Height) * 4);
  } else {
    for (int32_t I = 0; I < B.StaleCount; ++I) Copy(B.Stale[I]);
    for (int32_t I = 0; I < Count; ++I) Copy(Rects[I]);
  }
  B.AllStale = false;
  B.StaleCount = 0;
  // What this buffer gets now, the others lack until their own next use.
  for (int I = 0; I < BufferCount; ++I) {
    TBuffer &Other = FBuffers[I];
    if (I == Index || Other.AllStale) continue;
    if (Other.StaleCount + Count > MaxRects) {
      Other.AllStale = true;
      continue;
    }
    std::copy(Rects, Rects + Count, Other.Stale.get() + Other.StaleCount);
    Other.StaleCount += Count;
  }
}

void TWaylandCanvas::Commit(int Index, const TRect *Rects, int32_t Count) {
  TBuffer &B = FBuffers[Index];
  const int32_t Width = FRaster->Width(), Height = FRaster->Height();
  wl_surface_attach(FSurface, B.Buffer, 0, 0);
  int32_t Damaged = 0;
  for (int32_t I = 0; I < Count; ++I) {
    TRect C;
    if (!Clip(Rects[I], Width, Height, C)) continue;
    wl_surface_damage_buffer(FSurface, C.Left, C.Top, C.Right - C.Left, C.Bottom - C.Top);
    ++Damaged;
  }
  // Nothing changed: one pixel (as it was) still makes a frame, without which the
  // compositor would send no frame callback and the battle would stop.
  if (Damaged == 0) wl_surface_damage_buffer(FSurface, 0, 0, 1, 1);
  if (FFrame) wl_callback_destroy(FFrame);
  FFrame = wl_surface_frame(FSurface);
  wl_callback_add_listener(FFrame, &FrameListener, this);
  wl_surface_commit(FSurface);
  B.Busy = true;
  FFrameWanted = false;
}

bool TWaylandCanvas::Present() {
  if (!FRaster) return false;
  if (FPeak >= 0) {
    const int Index = FPeak;
    FPeak = -1;
    Commit(Index, FPeakRects.get(), FPeakCount);
    return true;
  }
  const int Index = FreeBuffer();
  if (Index < 0) return false;
  const int32_t Count = Take(FTaken.get());
  Fill(Index, FTaken.get(), Count);
  Commit(Index, FTaken.get(), Count);
  return true;
}

void TWaylandCanvas::PenChanging(TColor From, TColor To) {
  if (!IsFlashPeak(From, To) || FPeak >= 0 || !FRaster) return;
  // The white dome is whole and the black follows within this tick: it goes into a free
  // buffer now, and the next Present shows it for a frame while the raster goes on.
  const int Index = FreeBuffer();
  if (Index < 0) return;
  FPeakCount = Take(FPeakRects.get());
  Fill(Index, FPeakRects.get(), FPeakCount);
  FPeak = Index;
}
