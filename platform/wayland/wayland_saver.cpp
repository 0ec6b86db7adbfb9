#include "platform/wayland/wayland_saver.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/wayland/layer_shell.h"
#include "platform/wayland/wayland_canvas.h"
#include "platform/wayland/wayland_geometry.h"
#include "platform/x11/clock.h"
#include "platform/x11/x11_signals.h"
#include "settings/settings.h"
#include "shell/tick_pacer.h"
#include "shell/window_battle.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

int Fail(const std::string &Message) {
  std::fprintf(stderr, "tolvane: %s\n", Message.c_str());
  return 1;
}


// A window of its own opens at 640 x 480 surface coordinates, which the compositor
// shows at the output's scale: 640 x 480 pixels of the battle, as on X11.
constexpr int32_t WindowWidth = 640, WindowHeight = 480;

class TWaylandSaver;

struct TOutput {
  TWaylandSaver *Saver = nullptr;
  uint32_t GlobalName = 0;
  wl_output *Output = nullptr;
  uint32_t Version = 0;
  int32_t Scale = 1, PendingScale = 1;
  int32_t ModeWidth = 0, ModeHeight = 0, RefreshMilliHz = 0;
  std::string Name;
  bool Done = false;      // its first description is complete
  bool SaidEmpty = false;  // its zero size has been reported once
  ~TOutput() {
    if (!Output) return;
    if (Version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
      wl_output_release(Output);
    else
      wl_output_destroy(Output);
  }
  std::string Label() const {
    return Name.empty() ? "output " + std::to_string(GlobalName) : "output " + Name;
  }
};

// A surface with its battle: one per output (the saver, the background) or the window.
struct TSurface {
  TWaylandSaver *Saver = nullptr;
  TOutput *Output = nullptr;  // null for the window
  wl_surface *Surface = nullptr;
  zwlr_layer_surface_v1 *Layer = nullptr;
  xdg_surface *Xdg = nullptr;
  xdg_toplevel *Toplevel = nullptr;
  wp_viewport *Viewport = nullptr;
  wp_fractional_scale_v1 *Fractional = nullptr;
  int32_t Preferred120 = 0;
  int32_t LogicalWidth = 0, LogicalHeight = 0;
  int32_t PendingWidth = 0, PendingHeight = 0;  // a toplevel's, until its xdg_surface's configure
  bool Configured = false;
  std::vector<TOutput *> Entered;  // the window: the outputs it shows on
  TSurfaceGeometry Geometry;
  uint32_t SeedOffset = 0;
  std::optional<TTickPacer> Ticks;  // when the battle's ticks are due, from its first frame
  std::unique_ptr<TWaylandCanvas> Canvas;
  std::unique_ptr<TWindowBattle> Battle;  // draws on Canvas, so destroyed first

  ~TSurface() {
    Battle.reset();
    Canvas.reset();
    if (Fractional) wp_fractional_scale_v1_destroy(Fractional);
    if (Viewport) wp_viewport_destroy(Viewport);
    if (Layer) zwlr_layer_surface_v1_destroy(Layer);
    if (Toplevel) xdg_toplevel_destroy(Toplevel);
    if (Xdg) xdg_surface_destroy(Xdg);
    if (Surface) wl_surface_destroy(Surface);
  }
};

class TWaylandSaver {
 public:
  TWaylandSaver(wl_display *Display, const X11Options &Options, SettingsValues Settings);
  ~TWaylandSaver();
  // Binds the globals and opens the mode's surfaces; an error message on failure.
  std::string Open();
  // Ticks and presents until the end; false when the connection failed.
  bool Run();
  std::string ConnectionError() const;
  // Why Run ended early: the failure it met, else the connection's.
  std::string RunError() const { return Failure.empty() ? ConnectionError() : Failure; }

 private:
  bool Saver() const { return O.Mode == X11Mode::Wayland || O.Mode == X11Mode::Fullscreen; }
  bool Background() const { return O.Mode == X11Mode::Background; }
  bool Window() const { return !Saver() && !Background(); }

  void AddOutput(uint32_t Name, uint32_t Version);
  void RemoveOutput(uint32_t Name);
  void OutputDone(TOutput &Output);
  void OpenOnOutput(TOutput &Output);
  void OpenWindow();
  void OpenSurfaceCommon(TSurface &S);
  void DropSurface(TSurface *S);
  void Rebuild(TSurface &S);
  void Draw(TSurface &S);
  int32_t WindowScale(const TSurface &S) const;
  int64_t FrameNanoseconds() const;
  void PointerAt(wl_surface *Surface, wl_fixed_t X, wl_fixed_t Y, bool Entering);
  void DropKeyboard() {
    if (Keyboard && SeatVersion >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(Keyboard);
    else if (Keyboard) wl_keyboard_destroy(Keyboard);
    Keyboard = nullptr;
  }
  void DropPointer() {
    if (Pointer && SeatVersion >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(Pointer);
    else if (Pointer) wl_pointer_destroy(Pointer);
    Pointer = nullptr;
    PointerSurface = nullptr;
  }

  // Listeners: each event has its handler; libwayland calls them with the object's data.
  static const wl_registry_listener RegistryListener;
  static const wl_shm_listener ShmListener;
  static const wl_output_listener OutputListener;
  static const xdg_wm_base_listener WmBaseListener;
  static const zwlr_layer_surface_v1_listener LayerListener;
  static const xdg_surface_listener XdgSurfaceListener;
  static const xdg_toplevel_listener ToplevelListener;
  static const wl_surface_listener SurfaceListener;
  static const wp_fractional_scale_v1_listener FractionalListener;
  static const wl_seat_listener SeatListener;
  static const wl_keyboard_listener KeyboardListener;
  static const wl_pointer_listener PointerListener;

  wl_display *D;
  const X11Options &O;
  const SettingsValues Settings;  // every battle's
  wl_registry *Registry = nullptr;
  wl_compositor *Compositor = nullptr;
  uint32_t CompositorVersion = 0;
  wl_shm *Shm = nullptr;
  TShmFormat Format = TShmFormat::Unusable;
  xdg_wm_base *WmBase = nullptr;
  zwlr_layer_shell_v1 *LayerShell = nullptr;
  wp_viewporter *Viewporter = nullptr;
  wp_fractional_scale_manager_v1 *FractionalManager = nullptr;
  wl_seat *Seat = nullptr;
  uint32_t SeatVersion = 0;
  wl_keyboard *Keyboard = nullptr;
  wl_pointer *Pointer = nullptr;
  std::vector<std::unique_ptr<TOutput>> Outputs;
  std::vector<std::unique_ptr<TSurface>> Surfaces;
  bool Ready = false;  // the globals are checked: outputs that come get their surface
  bool Quit = false;
  std::string Failure;  // why the run cannot go on, other than the connection
  uint32_t NextSeedOffset = 0;
  // The pointer where it was first seen: a move of a whole pixel away ends the saver.
  wl_surface *PointerSurface = nullptr;
  wl_fixed_t PointerX = 0, PointerY = 0;
};

// ---- Listeners ---------------------------------------------------------------------

const wl_registry_listener TWaylandSaver::RegistryListener = {
    [](void *Data, wl_registry *, uint32_t Name, const char *Interface, uint32_t Version) {
      auto *S = static_cast<TWaylandSaver *>(Data);
      const auto Is = [&](const wl_interface &I) { return std::strcmp(Interface, I.name) == 0; };
      const auto Bind = [&](const wl_interface &I, uint32_t Most) {
        return wl_registry_bind(S->Registry, Name, &I, std::min(Version, Most));
      };
      if (Is(wl_compositor_interface) && !S->Compositor) {
        S->CompositorVersion = std::min(Version, 4u);
        S->Compositor = static_cast<wl_compositor *>(Bind(wl_compositor_interface, 4));
      } else if (Is(wl_shm_interface) && !S->Shm) {
        S->Shm = static_cast<wl_shm *>(Bind(wl_shm_interface, 1));
        wl_shm_add_listener(S->Shm, &ShmListener, S);
      } else if (Is(xdg_wm_base_interface) && !S->WmBase) {
        S->WmBase = static_cast<xdg_wm_base *>(Bind(xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(S->WmBase, &WmBaseListener, S);
      } else if (Is(zwlr_layer_shell_v1_interface) && !S->LayerShell) {
        S->LayerShell = static_cast<zwlr_layer_shell_v1 *>(Bind(zwlr_layer_shell_v1_interface, 4));
      } else if (Is(wp_viewporter_interface) && !S->Viewporter) {
        S->Viewporter = static_cast<wp_viewporter *>(Bind(wp_viewporter_interface, 1));
      } else if (Is(wp_fractional_scale_manager_v1_interface) && !S->FractionalManager) {
        S->FractionalManager = static_cast<wp_fractional_scale_manager_v1 *>(
            Bind(wp_fractional_scale_manager_v1_interface, 1));
      } else if (Is(wl_seat_interface) && !S->Seat && S->Saver()) {
        // Input matters only to the saver, which it ends.
        S->SeatVersion = std::min(Version, 5u);
        S->Seat = static_cast<wl_seat *>(Bind(wl_seat_interface, 5));
        wl_seat_add_listener(S->Seat, &SeatListener, S);
      } else if (Is(wl_output_interface)) {
        S->AddOutput(Name, std::min(Version, 4u));
      }
    },
    [](void *Data, wl_registry *, uint32_t Name) {
      static_cast<TWaylandSaver *>(Data)->RemoveOutput(Name);
    }};

const wl_shm_listener TWaylandSaver::ShmListener = {
    [](void *Data, wl_shm *, uint32_t Offered) {
      auto *S = static_cast<TWaylandSaver *>(Data);
      S->Format = BetterShmFormat(S->Format, Offered);
    }};

const wl_output_listener TWaylandSaver::OutputListener = {
    // geometry
    [](void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
       const char *, int32_t) {},
    // mode
    [](void *Data, wl_output *, uint32_t Flags, int32_t Width, int32_t Height, int32_t Refresh) {
      auto *Out = static_cast<TOutput *>(Data);
      if (!(Flags & WL_OUTPUT_MODE_CURRENT)) return;
      Out->ModeWidth = Width;
      Out->ModeHeight = Height;
      Out->RefreshMilliHz = Refresh;
    },
    // done
    [](void *Data, wl_output *) {
      auto *Out = static_cast<TOutput *>(Data);
      Out->Saver->OutputDone(*Out);
    },
    // scale
    [](void *Data, wl_output *, int32_t Factor) {
      static_cast<TOutput *>(Data)->PendingScale = Factor;
    },
    // name
    [](void *Data, wl_output *, const char *Name) {
      static_cast<TOutput *>(Data)->Name = Name ? Name : "";
    },
    // description
    [](void *, wl_output *, const char *) {},
};

const xdg_wm_base_listener TWaylandSaver::WmBaseListener = {
    [](void *, xdg_wm_base *Base, uint32_t Serial) { xdg_wm_base_pong(Base, Serial); }};

const zwlr_layer_surface_v1_listener TWaylandSaver::LayerListener = {
    // configure
    [](void *Data, zwlr_layer_surface_v1 *Layer, uint32_t Serial, uint32_t Width,
       uint32_t Height) {
      auto *S = static_cast<TSurface *>(Data);
      zwlr_layer_surface_v1_ack_configure(Layer, Serial);
      S->Configured = true;
      S->LogicalWidth = int32_t(std::min<uint32_t>(Width, INT32_MAX));
      S->LogicalHeight = int32_t(std::min<uint32_t>(Height, INT32_MAX));
      S->Saver->Rebuild(*S);
    },
    // closed: the compositor dropped it (its output going, say)
    [](void *Data, zwlr_layer_surface_v1 *) {
      auto *S = static_cast<TSurface *>(Data);
      S->Saver->DropSurface(S);
    }};

const xdg_surface_listener TWaylandSaver::XdgSurfaceListener = {
    [](void *Data, xdg_surface *Xdg, uint32_t Serial) {
      auto *S = static_cast<TSurface *>(Data);
      xdg_surface_ack_configure(Xdg, Serial);
      S->Configured = true;
      int32_t Width = S->PendingWidth, Height = S->PendingHeight;
      // 0: ours to choose. Full screen: the output's size; a window: its size so far.
      if (Width <= 0 || Height <= 0) {
        if (S->Output && S->Output->ModeWidth > 0) {
          const int32_t Scale = std::max(S->Output->Scale, 1);
          Width = S->Output->ModeWidth / Scale;
          Height = S->Output->ModeHeight / Scale;
        } else if (S->LogicalWidth > 0) {
          Width = S->LogicalWidth;
          Height = S->LogicalHeight;
        } else {
          Width = WindowWidth;
          Height = WindowHeight;
        }
      }
      S->LogicalWidth = Width;
      S->LogicalHeight = Height;
      S->Saver->Rebuild(*S);
    }};

const xdg_toplevel_listener TWaylandSaver::ToplevelListener = {
    // configure
    [](void *Data, xdg_toplevel *, int32_t Width, int32_t Height, wl_array *) {
      auto *S = static_cast<TSurface *>(Data);
      S->PendingWidth = Width;
      S->PendingHeight = Height;
    },
    // close
    [](void *Data, xdg_toplevel *) { static_cast<TSurface *>(Data)->Saver->Quit = true; },
    // configure_bounds
    [](void *, xdg_toplevel *, int32_t, int32_t) {},
    // wm_capabilities
    [](void *, xdg_toplevel *, wl_array *) {},
};

const wl_surface_listener TWaylandSaver::SurfaceListener = {
    // enter: the window's scale follows the outputs it is on; all of the surface is sent
    // again, for an output that just came up has none of it
    [](void *Data, wl_surface *, wl_output *Output) {
      auto *S = static_cast<TSurface *>(Data);
      if (S->Canvas) S->Canvas->TakeAll();
      for (const auto &Out : S->Saver->Outputs)
        if (Out->Output == Output &&
            std::find(S->Entered.begin(), S->Entered.end(), Out.get()) == S->Entered.end())
          S->Entered.push_back(Out.get());
      if (S->Configured && !S->Output) S->Saver->Rebuild(*S);
    },
    // leave
    [](void *Data, wl_surface *, wl_output *Output) {
      auto *S = static_cast<TSurface *>(Data);
      std::erase_if(S->Entered, [&](const TOutput *Out) { return Out->Output == Output; });
      if (S->Configured && !S->Output) S->Saver->Rebuild(*S);
    },
};

const wp_fractional_scale_v1_listener TWaylandSaver::FractionalListener = {
    [](void *Data, wp_fractional_scale_v1 *, uint32_t Scale) {
      auto *S = static_cast<TSurface *>(Data);
      S->Preferred120 = int32_t(std::min<uint32_t>(Scale, 120 * 64));
      if (S->Configured) S->Saver->Rebuild(*S);
    }};

const wl_seat_listener TWaylandSaver::SeatListener = {
    // capabilities
    [](void *Data, wl_seat *Seat, uint32_t Caps) {
      auto *S = static_cast<TWaylandSaver *>(Data);
      // A keyboard or pointer can come and go (a virtual one, a device plugged in): each
      // that comes is listened to afresh.
      if ((Caps & WL_SEAT_CAPABILITY_KEYBOARD) && !S->Keyboard) {
        S->Keyboard = wl_seat_get_keyboard(Seat);
        wl_keyboard_add_listener(S->Keyboard, &KeyboardListener, S);
      } else if (!(Caps & WL_SEAT_CAPABILITY_KEYBOARD) && S->Keyboard) {
        S->DropKeyboard();
      }
      if ((Caps & WL_SEAT_CAPABILITY_POINTER) && !S->Pointer) {
        S->Pointer = wl_seat_get_pointer(Seat);
        wl_pointer_add_listener(S->Pointer, &PointerListener, S);
      } else if (!(Caps & WL_SEAT_CAPABILITY_POINTER) && S->Pointer) {
        S->DropPointer();
      }
    },
    // name
    [](void *, wl_seat *, const char *) {},
};

const wl_keyboard_listener TWaylandSaver::KeyboardListener = {
    // keymap: not needed, any key ends the saver
    [](void *, wl_keyboard *, uint32_t, int32_t Fd, uint32_t) { close(Fd); },
    // enter: keys already down are no input
    [](void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {},
    // leave
    [](void *, wl_keyboard *, uint32_t, wl_surface *) {},
    // key
    [](void *Data, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t State) {
      if (State == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<TWaylandSaver *>(Data)->Quit = true;
    },
    // modifiers
    [](void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    // repeat_info
    [](void *, wl_keyboard *, int32_t, int32_t) {},
};

const wl_pointer_listener TWaylandSaver::PointerListener = {
    // enter: the pointer is hidden over the saver
    [](void *Data, wl_pointer *Pointer, uint32_t Serial, wl_surface *Surface, wl_fixed_t X,
       wl_fixed_t Y) {
      wl_pointer_set_cursor(Pointer, Serial, nullptr, 0, 0);
      static_cast<TWaylandSaver *>(Data)->PointerAt(Surface, X, Y, true);
    },
    // leave
    [](void *, wl_pointer *, uint32_t, wl_surface *) {},
    // motion
    [](void *Data, wl_pointer *, uint32_t, wl_fixed_t X, wl_fixed_t Y) {
      auto *S = static_cast<TWaylandSaver *>(Data);
      S->PointerAt(S->PointerSurface, X, Y, false);
    },
    // button
    [](void *Data, wl_pointer *, uint32_t, uint32_t, uint32_t, uint32_t State) {
      if (State == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<TWaylandSaver *>(Data)->Quit = true;
    },
    // axis: a wheel turned, as a button on X11
    [](void *Data, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {
      static_cast<TWaylandSaver *>(Data)->Quit = true;
    },
    // frame, axis_source, axis_stop, axis_discrete
    [](void *, wl_pointer *) {},
    [](void *, wl_pointer *, uint32_t) {},
    [](void *, wl_pointer *, uint32_t, uint32_t) {},
    [](void *, wl_pointer *, uint32_t, int32_t) {},
    // axis_value120 (not bound: version 5)
    nullptr,
};

// ---- The saver ---------------------------------------------------------------------

TWaylandSaver::TWaylandSaver(wl_display *Display, const X11Options &Options,
                             SettingsValues Settings)
    : D(Display), O(Options), Settings(Settings) {}

TWaylandSaver::~TWaylandSaver() {
  Surfaces.clear();
  Outputs.clear();
  DropKeyboard();
  DropPointer();
  if (Seat) wl_seat_destroy(Seat);
  if (FractionalManager) wp_fractional_scale_manager_v1_destroy(FractionalManager);
  if (Viewporter) wp_viewporter_destroy(Viewporter);
  if (LayerShell) zwlr_layer_shell_v1_destroy(LayerShell);
  if (WmBase) xdg_wm_base_destroy(WmBase);
  if (Shm) wl_shm_destroy(Shm);
  if (Compositor) wl_compositor_destroy(Compositor);
  if (Registry) wl_registry_destroy(Registry);
  wl_display_flush(D);
}

void TWaylandSaver::AddOutput(uint32_t Name, uint32_t Version) {
  auto Out = std::make_unique<TOutput>();
  Out->Saver = this;
  Out->GlobalName = Name;
  Out->Version = Version;
  Out->Output = static_cast<wl_output *>(
      wl_registry_bind(Registry, Name, &wl_output_interface, Version));
  wl_output_add_listener(Out->Output, &OutputListener, Out.get());
  Outputs.push_back(std::move(Out));
}

void TWaylandSaver::RemoveOutput(uint32_t Name) {
  const auto It = std::find_if(Outputs.begin(), Outputs.end(),
                               [&](const auto &Out) { return Out->GlobalName == Name; });
  if (It == Outputs.end()) return;
  TOutput *Out = It->get();
  // Its battle goes with it, whatever it was doing (a buffer the compositor still holds
  // is the compositor's to drop).
  std::erase_if(Surfaces, [&](const auto &S) { return S->Output == Out; });
  for (const auto &S : Surfaces) {
    const size_t Before = S->Entered.size();
    std::erase(S->Entered, Out);
    if (S->Entered.size() != Before && S->Configured) Rebuild(*S);
  }
  Outputs.erase(It);
}

void TWaylandSaver::OutputDone(TOutput &Out) {
  const bool ScaleChanged = Out.PendingScale != Out.Scale;
  Out.Scale = Out.PendingScale;
  const bool First = !Out.Done;
  Out.Done = true;
  if (First) {
    if (Ready && !Window()) OpenOnOutput(Out);
    return;
  }
  if (!ScaleChanged) return;
  for (const auto &S : Surfaces)
    if (S->Configured && (S->Output == &Out ||
                          std::find(S->Entered.begin(), S->Entered.end(), &Out) != S->Entered.end()))
      Rebuild(*S);
}

void TWaylandSaver::OpenSurfaceCommon(TSurface &S) {
  S.Saver = this;
  S.SeedOffset = NextSeedOffset++;
  S.Surface = wl_compositor_create_surface(Compositor);
  wl_surface_add_listener(S.Surface, &SurfaceListener, &S);
  if (Viewporter && FractionalManager) {
    S.Viewport = wp_viewporter_get_viewport(Viewporter, S.Surface);
    S.Fractional = wp_fractional_scale_manager_v1_get_fractional_scale(FractionalManager, S.Surface);
    wp_fractional_scale_v1_add_listener(S.Fractional, &FractionalListener, &S);
  }
}

void TWaylandSaver::OpenOnOutput(TOutput &Out) {
  auto Owned = std::make_unique<TSurface>();
  TSurface &S = *Owned;
  S.Output = &Out;
  OpenSurfaceCommon(S);
  if (LayerShell) {
    S.Layer = zwlr_layer_shell_v1_get_layer_surface(
        LayerShell, S.Surface, Out.Output,
        Background() ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
        "tolvane");
    zwlr_layer_surface_v1_set_anchor(S.Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(S.Layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        S.Layer, Background() ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                              : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    zwlr_layer_surface_v1_add_listener(S.Layer, &LayerListener, &S);
    if (Background()) {
      // Clicks and moves fall through to the desktop under it.
      wl_region *Nothing = wl_compositor_create_region(Compositor);
      wl_surface_set_input_region(S.Surface, Nothing);
      wl_region_destroy(Nothing);
    }
  } else {
    // No layer-shell (GNOME, cage): a full-screen window on the output.
    S.Xdg = xdg_wm_base_get_xdg_surface(WmBase, S.Surface);
    xdg_surface_add_listener(S.Xdg, &XdgSurfaceListener, &S);
    S.Toplevel = xdg_surface_get_toplevel(S.Xdg);
    xdg_toplevel_add_listener(S.Toplevel, &ToplevelListener, &S);
    xdg_toplevel_set_title(S.Toplevel, "Tolvane");
    xdg_toplevel_set_app_id(S.Toplevel, "tolvane");
    xdg_toplevel_set_fullscreen(S.Toplevel, Out.Output);
  }
  // The first commit carries no buffer: the compositor answers with a configure.
  wl_surface_commit(S.Surface);
  Surfaces.push_back(std::move(Owned));
}

void TWaylandSaver::OpenWindow() {
  auto Owned = std::make_unique<TSurface>();
  TSurface &S = *Owned;
  OpenSurfaceCommon(S);
  S.Xdg = xdg_wm_base_get_xdg_surface(WmBase, S.Surface);
  xdg_surface_add_listener(S.Xdg, &XdgSurfaceListener, &S);
  S.Toplevel = xdg_surface_get_toplevel(S.Xdg);
  xdg_toplevel_add_listener(S.Toplevel, &ToplevelListener, &S);
  xdg_toplevel_set_title(S.Toplevel, "Tolvane");
  xdg_toplevel_set_app_id(S.Toplevel, "tolvane");
  wl_surface_commit(S.Surface);
  Surfaces.push_back(std::move(Owned));
}

void TWaylandSaver::DropSurface(TSurface *S) {
  std::erase_if(Surfaces, [&](const auto &Each) { return Each.get() == S; });
}

int32_t TWaylandSaver::WindowScale(const TSurface &S) const {
  // The window: the densest output it is on; before it shows, the densest there is, so
  // that it need not start again once it shows.
  int32_t Scale = 1;
  if (!S.Entered.empty()) {
    for (const TOutput *Out : S.Entered) Scale = std::max(Scale, Out->Scale);
  } else {
    for (const auto &Out : Outputs) Scale = std::max(Scale, Out->Scale);
  }
  return Scale;
}

void TWaylandSaver::Rebuild(TSurface &S) {
  const int32_t OutputScale = S.Output ? S.Output->Scale : WindowScale(S);
  const TSurfaceGeometry G = SurfaceGeometry(S.LogicalWidth, S.LogicalHeight, OutputScale,
                                             S.Viewport ? S.Preferred120 : 0, O.Scale);
  if (S.Battle && G.BufferWidth == S.Geometry.BufferWidth &&
      G.BufferHeight == S.Geometry.BufferHeight && G.BufferScale == S.Geometry.BufferScale &&
      G.Viewport == S.Geometry.Viewport && G.PixelScale == S.Geometry.PixelScale) {
    // The same buffer: only the viewport may need the new logical size. The next frame
    // sends all of it: a compositor may have dropped what came before the surface
    // showed (cage does, before its output is up).
    if (G.Viewport) wp_viewport_set_destination(S.Viewport, S.LogicalWidth, S.LogicalHeight);
    S.Canvas->TakeAll();
    return;
  }
  S.Geometry = G;
  if (G.Empty()) {
    // Nothing to draw on: the surface stays without a buffer until a usable size comes.
    S.Battle.reset();
    S.Canvas.reset();
    if (S.Output && !S.Output->SaidEmpty) {
      S.Output->SaidEmpty = true;
      std::fprintf(stderr, "tolvane: %s has a size of %d x %d; nothing is drawn on it\n",
                   S.Output->Label().c_str(), S.LogicalWidth, S.LogicalHeight);
    }
    return;
  }
  if (!S.Canvas) S.Canvas = std::make_unique<TWaylandCanvas>(Shm, Format, S.Surface);
  if (!S.Canvas->Resize(G.BufferWidth, G.BufferHeight, G.PixelScale)) {
    const std::string Why = "not enough memory for a surface of " +
                            std::to_string(G.BufferWidth) + " x " +
                            std::to_string(G.BufferHeight) + " pixels";
    S.Battle.reset();
    S.Canvas.reset();
    if (Window()) Failure = Why;
    else std::fprintf(stderr, "tolvane: %s; nothing is drawn there\n", Why.c_str());
    return;
  }
  wl_surface_set_buffer_scale(S.Surface, G.BufferScale);
  if (S.Viewport)
    wp_viewport_set_destination(S.Viewport, G.Viewport ? S.LogicalWidth : -1,
                                G.Viewport ? S.LogicalHeight : -1);
  if (!S.Battle) S.Battle = std::make_unique<TWindowBattle>(*S.Canvas);
  // A new size is a new battle, as a resized window's on X11.
  S.Battle->Start(G.BufferWidth, G.BufferHeight, G.PixelScale, BattleSeed(O, S.SeedOffset),
                  Settings);
  S.Canvas->Repaint(S.Battle->Form.BaseMarkers, 3);
  S.Ticks.reset();
}

int64_t TWaylandSaver::FrameNanoseconds() const {
  // The slowest output's refresh: no surface is shown more often than that.
  int32_t MilliHz = 0;
  for (const auto &Out : Outputs)
    if (Out->RefreshMilliHz >= 20000 && (MilliHz == 0 || Out->RefreshMilliHz < MilliHz))
      MilliHz = Out->RefreshMilliHz;
  return FrameNanosecondsAt(MilliHz / 1000.0);
}

void TWaylandSaver::Draw(TSurface &S) {
  const int64_t Now = NowNanoseconds();
  const int64_t Period = O.DelayMicroseconds * 1000;
  // As many ticks a frame as on X11: after a stall (an output asleep, a hidden window) the
  // battle goes on from where it stopped.
  const int64_t MostTicks = TicksAFrame(FrameNanoseconds(), Period);
  if (!S.Ticks) {
    // The first frame shows the start: the first tick is a period after it.
    S.Ticks.emplace(Period, MostTicks);
    S.Ticks->Restart(Now);
  }
  // The slowest output changes as outputs come and go; the share follows it.
  S.Ticks->SetMostTicks(MostTicks);
  while (S.Ticks->TakeOne(Now)) {
    S.Battle->Tick();
    // A ground flash's peak waits in a buffer: it is this frame, and the ticks due after
    // it run in the next one.
    if (S.Canvas->PeakWaiting()) break;
  }
  if (S.Canvas->PeakWaiting())
    S.Ticks->NewShare();
  else
    S.Ticks->Settle(Now);
  S.Canvas->Present();
}

void TWaylandSaver::PointerAt(wl_surface *Surface, wl_fixed_t X, wl_fixed_t Y, bool Entering) {
  if (!PointerSurface) {
    PointerSurface = Surface;
    PointerX = X;
    PointerY = Y;
    return;
  }
  // Another surface entered is another output reached; on the same one, a whole pixel
  // away from the start (a move to where it was is no move).
  const wl_fixed_t Pixel = wl_fixed_from_int(1);
  if ((Entering && Surface != PointerSurface) || std::abs(X - PointerX) >= Pixel ||
      std::abs(Y - PointerY) >= Pixel)
    Quit = true;
}

std::string TWaylandSaver::Open() {
  Registry = wl_display_get_registry(D);
  wl_registry_add_listener(Registry, &RegistryListener, this);
  // The globals, then what they tell at once: the shm formats, the outputs.
  if (wl_display_roundtrip(D) < 0 || wl_display_roundtrip(D) < 0) return ConnectionError();
  if (!Compositor || CompositorVersion < 4)
    return "the Wayland compositor offers no wl_compositor of version 4 or later";
  if (!Shm) return "the Wayland compositor offers no shared memory (wl_shm)";
  if (Format == TShmFormat::Unusable)
    return "the Wayland compositor offers no 32-bit pixel format Tolvane can draw "
           "(wl_shm XRGB8888 or ARGB8888)";
  if (Background() && !LayerShell)
    return "the Wayland compositor has no layer-shell (zwlr_layer_shell_v1), which a "
           "background needs";
  if (!LayerShell && !WmBase)
    return "the Wayland compositor offers neither layer-shell nor xdg-shell";
  if (Window() && !WmBase) return "the Wayland compositor offers no windows (xdg-shell)";

  Ready = true;
  if (Window()) {
    OpenWindow();
  } else {
    for (const auto &Out : Outputs)
      if (Out->Done) OpenOnOutput(*Out);
  }
  if (wl_display_flush(D) < 0 && errno != EAGAIN) return ConnectionError();
  return Failure;
}

std::string TWaylandSaver::ConnectionError() const {
  const int Error = wl_display_get_error(D);
  if (Error == EPROTO) {
    const wl_interface *Interface = nullptr;
    uint32_t Id = 0;
    const uint32_t Code = wl_display_get_protocol_error(D, &Interface, &Id);
    return "the Wayland compositor ended the connection: protocol error " + std::to_string(Code) +
           " on " + (Interface ? Interface->name : "an unknown object");
  }
  return "lost the connection to the Wayland compositor";
}

bool TWaylandSaver::Run() {
  const int Fd = wl_display_get_fd(D);
  for (;;) {
    if (!Failure.empty()) return false;
    if (Quit || StopSignalTaken()) return true;
    // Only what the compositor asked a frame of is drawn, and ticked.
    for (size_t I = 0; I < Surfaces.size(); ++I) {
      TSurface &S = *Surfaces[I];
      if (S.Battle && S.Canvas->FrameWanted()) Draw(S);
    }
    while (wl_display_prepare_read(D) != 0)
      if (wl_display_dispatch_pending(D) < 0) return false;
    // A full socket is waited out with the rest: the compositor reads, poll says so.
    short Events = POLLIN;
    if (wl_display_flush(D) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(D);
        return false;
      }
      Events |= POLLOUT;
    }
    pollfd P{Fd, Events, 0};
    // Sleeps until the compositor says something (a frame callback, a buffer released,
    // input) or a stop signal comes: no timer, so nothing runs while nothing is asked.
    const int Ready = PollOpenToStopSignals(&P, 1, nullptr);
    if (Ready > 0 && (P.revents & (POLLIN | POLLERR | POLLHUP))) {
      if (wl_display_read_events(D) < 0) return false;
    } else {
      wl_display_cancel_read(D);
    }
    if (wl_display_dispatch_pending(D) < 0) return false;
  }
}

}  // namespace

int RunWaylandSaver(const X11Options &O, SettingsValues Settings) {
  const char *Name = std::getenv("WAYLAND_DISPLAY");
  wl_display *D = wl_display_connect(nullptr);
  if (D == nullptr)
    return Fail(std::string("no Wayland compositor: cannot connect to '") +
                (Name && *Name ? Name : "wayland-0") + "'" +
                (std::getenv("XDG_RUNTIME_DIR") ? "" : " (XDG_RUNTIME_DIR is not set)"));
  int ExitStatus = 0;
  {
    TWaylandSaver Saver(D, O, Settings);
    const std::string Error = Saver.Open();
    if (!Error.empty())
      ExitStatus = Fail(Error);
    else if (!Saver.Run())
      ExitStatus = Fail(Saver.RunError());
  }
  wl_display_disconnect(D);
  if (ExitStatus == 0 && UsesSettingsFile(O) && !O.MisailNum && !O.Markers) SaveSettings();
  return ExitStatus;
}
