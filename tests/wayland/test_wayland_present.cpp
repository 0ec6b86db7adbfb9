// The battle presented on a layer surface of headless sway, in this process: what the
// output shows is, pixel for pixel, what a raster canvas draws for the same seed, at
// scales 1 and 2; a ground flash's dome is on screen for a frame; ticks allocate nothing.
#include <gtest/gtest.h>
// After gtest: the support brings Xlib's macros.
#include "tests/wayland/wayland_test_support.h"

#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "battle/battle.h"
#include "display/drawing.h"
#include "display/pictures.h"
#include "platform/wayland/layer_shell.h"
#include "platform/wayland/wayland_canvas.h"
#include "settings/settings.h"
#include "shell/window_battle.h"
#include "tests/alloc_counter.h"

namespace {

constexpr uint32_t Seed = 4321;
// The settings every battle here takes.
constexpr SettingsValues Defaults{DefaultMisailNum, DefaultBaseVisible};

// Scale stays at 1 unless the compositor sends a scale event for the output.
struct TOutputInfo {
  wl_output *Output = nullptr;
  int32_t Scale = 1;
  std::string Name;
};

class WaylandPresent : public ::testing::Test {
 protected:
  // Both outputs run in a single headless sway for the whole suite, the second at scale 2. When
  // compositors cannot run, Sway stays null and main returns before any test runs.
  static void SetUpTestSuite() {
    if (!CanRunCompositors()) return;
    // release hands ownership to the raw static pointer, which TearDownTestSuite deletes.
    Sway = TCompositor::Sway(2,
                             "output HEADLESS-1 mode 1280x1024 position 0 0\n"
                             "output HEADLESS-2 mode 1024x768 position 1280 0 scale 2\n")
               .release();
  }
  static void TearDownTestSuite() {
    delete Sway;
    Sway = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(Sway, nullptr);
    ASSERT_EQ(Sway->Error(), "");
    D = wl_display_connect(Sway->Socket().c_str());
    ASSERT_NE(D, nullptr) << Sway->Socket();
    Registry = wl_display_get_registry(D);
    wl_registry_add_listener(Registry, &RegistryListener, this);
    // The first roundtrip delivers the globals, which the listener binds; the second delivers the
    // events the outputs send in reply, ending with done, which files each output in Outputs.
    ASSERT_GE(wl_display_roundtrip(D), 0);
    ASSERT_GE(wl_display_roundtrip(D), 0);
    ASSERT_TRUE(Compositor && Shm && LayerShell);
    ASSERT_EQ(Outputs.size(), 2u);
    // A battle that stays current between the ones under test, so that each of those
    // starts from an empty state rather than from whatever the globals hold.
    Anchor = std::make_unique<TWindowBattle>(AnchorCanvas);
    // The anchor is started before the battle under test, so that it is current whenever Open
    // starts a new battle.
    Anchor->Start(64, 64, 1, Seed, Defaults);
  }

  void TearDown() override {
    // Teardown order: the battle before its canvas, the canvas before its surface, the layer
    // surface before its wl_surface, and every protocol object before the display is disconnected.
    Battle.reset();
    Canvas.reset();
    if (Layer) zwlr_layer_surface_v1_destroy(Layer);
    if (Surface) wl_surface_destroy(Surface);
    Anchor.reset();
    for (auto &[Name, Out] : Outputs) wl_output_destroy(Out.Output);
    if (LayerShell) zwlr_layer_shell_v1_destroy(LayerShell);
    if (Shm) wl_shm_destroy(Shm);
    if (Compositor) wl_compositor_destroy(Compositor);
    if (Registry) wl_registry_destroy(Registry);
    if (D) wl_display_disconnect(D);
  }

  // Dispatches until Done holds, at most TimeoutMs.
  bool DispatchUntil(const std::function<bool()> &Done, int TimeoutMs = 20000) {
    // Done is checked before each cycle, so a condition that already holds returns at once; the
    // deadline is checked only between cycles, so it can be overrun by up to one 50 ms poll.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > Deadline) return false;
      // The usual libwayland read cycle: dispatch what is queued until prepare_read succeeds,
      // flush requests, poll, then either read or cancel the prepared read, and dispatch whatever
      // arrived.
      while (wl_display_prepare_read(D) != 0)
        if (wl_display_dispatch_pending(D) < 0) return false;
      wl_display_flush(D);
      pollfd P{wl_display_get_fd(D), POLLIN, 0};
      if (poll(&P, 1, 50) > 0) {
        if (wl_display_read_events(D) < 0) return false;
      } else {
        wl_display_cancel_read(D);
      }
      if (wl_display_dispatch_pending(D) < 0) return false;
    }
    return true;
  }

  // An overlay surface on the named output, LogicalWidth x LogicalHeight at its top-left
  // (0: the whole output), and a canvas for it in the output's device pixels; the battle
  // at the output's scale on it, started.
  void Open(const std::string &OutputName, int32_t LogicalWidth = 0, int32_t LogicalHeight = 0) {
    // The anchor is made current so that the battle started below starts from an empty state.
    Anchor->MakeCurrent();
    ASSERT_EQ(Outputs.count(OutputName), 1u);
    const TOutputInfo &Out = Outputs[OutputName];
    Scale = Out.Scale;
    Surface = wl_compositor_create_surface(Compositor);
    Layer = zwlr_layer_shell_v1_get_layer_surface(LayerShell, Surface, Out.Output,
                                                  ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "test");
    if (LogicalWidth > 0) {
      zwlr_layer_surface_v1_set_anchor(
          Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
      zwlr_layer_surface_v1_set_size(Layer, uint32_t(LogicalWidth), uint32_t(LogicalHeight));
    } else {
      zwlr_layer_surface_v1_set_anchor(Layer, 15);
    }
    // An exclusive zone of -1 asks the compositor not to move the surface to make room for other
    // surfaces' exclusive zones.
    zwlr_layer_surface_v1_set_exclusive_zone(Layer, -1);
    zwlr_layer_surface_v1_add_listener(Layer, &LayerListener, this);
    // This first commit carries no buffer; the compositor answers with a configure, and its
    // handler sets Width and Height, which the wait below checks.
    wl_surface_commit(Surface);
    ASSERT_TRUE(DispatchUntil([&] { return Width > 0; }));
    // The configured size is logical; multiplying by Scale gives device pixels, so 360 x 90 on
    // HEADLESS-2 becomes 720 x 180.
    W = Width * Scale;
    H = Height * Scale;
    wl_surface_set_buffer_scale(Surface, Scale);
    Canvas = std::make_unique<TWaylandCanvas>(Shm, TShmFormat::Xrgb8888, Surface);
    ASSERT_TRUE(Canvas->Resize(W, H, Scale));
    Battle = std::make_unique<TWindowBattle>(*Canvas);
    Battle->Start(W, H, Scale, Seed, Defaults);
    // Both canvases get the same Repaint call, so the screen and the reference start from the same
    // picture.
    Canvas->Repaint(Battle->Form.BaseMarkers, 3);
  }

  // Presents until the changes are all committed and the compositor has shown them.
  void ShowAll() {
    // Two rounds, each waiting for a frame request and then presenting until Present succeeds,
    // followed by one more wait for a frame request after the last present.
    for (int Frame = 0; Frame < 2; ++Frame) {
      ASSERT_TRUE(DispatchUntil([&] { return Canvas->FrameWanted(); }));
      ASSERT_TRUE(DispatchUntil([&] { return Canvas->Present(); }));
    }
    ASSERT_TRUE(DispatchUntil([&] { return Canvas->FrameWanted(); }));
  }

  static const wl_registry_listener RegistryListener;
  static const wl_output_listener OutputListener;
  static const zwlr_layer_surface_v1_listener LayerListener;
  static TCompositor *Sway;

  wl_display *D = nullptr;
  wl_registry *Registry = nullptr;
  wl_compositor *Compositor = nullptr;
  wl_shm *Shm = nullptr;
  zwlr_layer_shell_v1 *LayerShell = nullptr;
  // Pending gathers each output's events by object; its done event copies the entry into Outputs
  // under the name received so far.
  std::map<std::string, TOutputInfo> Outputs;
  std::map<wl_output *, TOutputInfo> Pending;
  wl_surface *Surface = nullptr;
  zwlr_layer_surface_v1 *Layer = nullptr;
  int32_t Width = 0, Height = 0;  // as configured
  int32_t W = 0, H = 0, Scale = 1;
  TRasterCanvas AnchorCanvas{64, 64};
  std::unique_ptr<TWindowBattle> Anchor;
  std::unique_ptr<TWaylandCanvas> Canvas;
  std::unique_ptr<TWindowBattle> Battle;
};

TCompositor *WaylandPresent::Sway = nullptr;

// Each output is bound at its advertised version capped at 4; the outputs are looked up by name,
// and wl_output sends the name event only from version 4.
const wl_registry_listener WaylandPresent::RegistryListener = {
    [](void *Data, wl_registry *R, uint32_t Name, const char *Interface, uint32_t Version) {
      auto *T = static_cast<WaylandPresent *>(Data);
      if (!std::strcmp(Interface, "wl_compositor"))
        T->Compositor = static_cast<wl_compositor *>(wl_registry_bind(R, Name, &wl_compositor_interface, 4));
      else if (!std::strcmp(Interface, "wl_shm"))
        T->Shm = static_cast<wl_shm *>(wl_registry_bind(R, Name, &wl_shm_interface, 1));
      else if (!std::strcmp(Interface, "zwlr_layer_shell_v1"))
        T->LayerShell = static_cast<zwlr_layer_shell_v1 *>(
            wl_registry_bind(R, Name, &zwlr_layer_shell_v1_interface, 1));
      else if (!std::strcmp(Interface, "wl_output")) {
        auto *Out = static_cast<wl_output *>(
            wl_registry_bind(R, Name, &wl_output_interface, std::min(Version, 4u)));
        T->Pending[Out].Output = Out;
        wl_output_add_listener(Out, &OutputListener, T);
      }
    },
    [](void *, wl_registry *, uint32_t) {}};

const wl_output_listener WaylandPresent::OutputListener = {
    [](void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
       const char *, int32_t) {},
    [](void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {},
    [](void *Data, wl_output *Out) {
      auto *T = static_cast<WaylandPresent *>(Data);
      T->Outputs[T->Pending[Out].Name] = T->Pending[Out];
    },
    [](void *Data, wl_output *Out, int32_t Scale) {
      static_cast<WaylandPresent *>(Data)->Pending[Out].Scale = Scale;
    },
    [](void *Data, wl_output *Out, const char *Name) {
      static_cast<WaylandPresent *>(Data)->Pending[Out].Name = Name;
    },
    [](void *, wl_output *, const char *) {},
};

// Every configure is acknowledged before its size is recorded; the closed event is ignored.
const zwlr_layer_surface_v1_listener WaylandPresent::LayerListener = {
    [](void *Data, zwlr_layer_surface_v1 *L, uint32_t Serial, uint32_t Width, uint32_t Height) {
      auto *T = static_cast<WaylandPresent *>(Data);
      zwlr_layer_surface_v1_ack_configure(L, Serial);
      T->Width = int32_t(Width);
      T->Height = int32_t(Height);
    },
    [](void *, zwlr_layer_surface_v1 *) {}};

int WhitePixels(const TPixels &P) {
  int Count = 0;
  for (uint32_t C : P.Rgb) Count += C == 0xFFFFFFu;
  return Count;
}

TEST_F(WaylandPresent, TheOutputShowsARasterCanvassPixelsForTheSameSeedAtScalesOneAndTwo) {
  struct Case {
    const char *Output;
    int32_t Scale;
  } Cases[] = {{"HEADLESS-1", 1}, {"HEADLESS-2", 2}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Output);
    // A low, wide field, so that enemies land and the ground flashes within the run.
    Open(C.Output, 360, 90);
    ASSERT_EQ(Scale, C.Scale);
    ASSERT_EQ(W, 360 * C.Scale);
    ASSERT_EQ(H, 90 * C.Scale);
    // The same battle drawn by the plain raster canvas, as the recorder draws it.
    TRasterCanvas Reference(W, H, Scale);
    Reference.Prepare(SaverPictures);
    TWindowBattle ReferenceBattle(Reference);
    ReferenceBattle.Start(W, H, Scale, Seed, Defaults);
    Reference.Repaint(ReferenceBattle.Form.BaseMarkers, 3);
    int Ticks = 0, Peaks = 0;
    // Each of the 10 rounds compares the screen with the reference, then runs 300 ticks on both
    // battles.
    for (int Round = 0; Round < 10; ++Round) {
      SCOPED_TRACE(testing::Message() << "after " << Ticks << " ticks");
      ShowAll();
      const TPixels Shown = Sway->Screenshot(C.Output);
      // The surface covers only the output's top-left corner, so the screenshot can be larger and
      // only the W x H corner is compared.
      ASSERT_GE(Shown.Width, W);
      ASSERT_GE(Shown.Height, H);
      int Differences = 0;
      for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
          Differences += Shown.At(X, Y) != (Reference.Pixel(X, Y) & 0xFFFFFFu);
      ASSERT_EQ(Differences, 0);
      // Many ticks between frames, some frames with a ground flash's peak among them.
      for (int Tick = 0; Tick < 300; ++Tick, ++Ticks) {
        Battle->Tick();
        ReferenceBattle.Tick();
        // While a flash's peak is waiting, the test waits for a frame request and presents, so the
        // peak reaches the screen; otherwise it presents on every seventh tick when a frame is
        // wanted.
        if (Canvas->PeakWaiting()) {
          ++Peaks;
          ASSERT_TRUE(DispatchUntil([&] { return Canvas->FrameWanted(); }));
          Canvas->Present();
        }
        else if (Tick % 7 == 0 && Canvas->FrameWanted()) {
          Canvas->Present();
        }
        // dispatch_pending handles only events already read, so it never blocks inside the tick
        // loop.
        wl_display_dispatch_pending(D);
      }
    }
    EXPECT_GT(Peaks, 0) << "no ground flash in the run";
    // This case's objects are destroyed in TearDown's order and the fields cleared, so the next
    // Open starts afresh and TearDown does not destroy them a second time.
    Battle.reset();
    Canvas.reset();
    zwlr_layer_surface_v1_destroy(Layer);
    wl_surface_destroy(Surface);
    Layer = nullptr;
    Surface = nullptr;
    Width = Height = 0;
  }
}

TEST_F(WaylandPresent, AGroundFlashsDomeIsOnScreenForOneFrameAndGoneAfter) {
  Open("HEADLESS-2", 200, 100);
  ShowAll();
  const int FieldHeight = H / Scale;
  Battle->MakeCurrent();
  DrawGroundFlash(100);  // painted white and black again within this call
  ASSERT_TRUE(Canvas->PeakWaiting());
  ASSERT_TRUE(DispatchUntil([&] { return Canvas->FrameWanted(); }));
  ASSERT_TRUE(Canvas->Present());
  ASSERT_TRUE(DispatchUntil([&] { return Canvas->FrameWanted(); }));
  const TPixels Peak = Sway->Screenshot("HEADLESS-2");
  ASSERT_FALSE(Peak.Empty());
  // The dome needs at least 2 x 9 field pixels, each covering Scale x Scale device pixels: 72 at
  // scale 2.
  EXPECT_GE(WhitePixels(Peak), 2 * 9 * Scale * Scale) << "no dome on screen";
  // The white reaches the ground line under x = 100.
  EXPECT_EQ(Peak.At(100 * Scale, (FieldHeight - 1) * Scale), 0xFFFFFFu);
  ShowAll();
  EXPECT_EQ(WhitePixels(Sway->Screenshot("HEADLESS-2")), 0) << "the black that follows";
}

TEST_F(WaylandPresent, TicksAllocateNothingEvenAtAFlashsPeak) {
  Open("HEADLESS-1", 320, 100);
  ShowAll();
  // Fifty ticks run before counting, so allocations made early in the run are not counted; the
  // peaks are polled but never presented.
  for (int Tick = 0; Tick < 50; ++Tick) Battle->Tick();
  const long Before = AllocationCount();
  int Peaks = 0;
  for (int Tick = 0; Tick < 3000; ++Tick) {
    Battle->Tick();
    Peaks += Canvas->PeakWaiting();
  }
  EXPECT_EQ(AllocationCount(), Before);
  EXPECT_GT(Peaks, 0) << "no ground flash in the run";
}

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing tests still works without a compositor; otherwise the run exits with 77, which test
  // harnesses commonly count as skipped.
  if (!GTEST_FLAG_GET(list_tests) && !CanRunCompositors()) {
    std::puts("skipped: the compositor runs as a user of its own, which needs root");
    return 77;
  }
  return RUN_ALL_TESTS();
}
