// The Wayland saver's rules that need no compositor (which runs go to Wayland is tested
// with the option table): the surface geometry at each kind of scale, the pixel formats
// taken, and the layer-shell description's wire order (opcodes are positions, so a
// request out of place would send the compositor something else).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wayland/layer_shell.h"
#include "platform/wayland/wayland_canvas.h"
#include "platform/wayland/wayland_geometry.h"

namespace {

TEST(WaylandGeometry, BuffersAndPixelScales) {
  struct Case {
    const char *What;
    int32_t Width, Height, OutputScale, Preferred120, Forced;
    TSurfaceGeometry Want;  // BufferWidth, BufferHeight, BufferScale, Viewport, PixelScale
  } Cases[] = {
      {"scale 1", 1280, 1024, 1, 0, 0, {1280, 1024, 1, false, 1}},
      {"integer scale 2", 512, 384, 2, 0, 0, {1024, 768, 2, false, 2}},
      {"integer scale 3", 640, 360, 3, 0, 0, {1920, 1080, 3, false, 3}},
      {"unknown scale", 800, 600, 0, 0, 0, {800, 600, 1, false, 1}},
      {"--scale over the output's", 512, 384, 2, 0, 3, {1024, 768, 2, false, 3}},
      {"--scale 1 on a dense output", 512, 384, 2, 0, 1, {1024, 768, 2, false, 1}},
      // 1.25: the buffer is the device pixels, the battle pixel the nearest whole one.
      {"fractional 1.25", 1536, 864, 2, 150, 0, {1920, 1080, 1, true, 1}},
      {"fractional 1.5", 1280, 720, 2, 180, 0, {1920, 1080, 1, true, 1}},  // halves round down
      {"fractional 1.75", 1097, 617, 2, 210, 0, {1920, 1080, 1, true, 2}},
      {"fractional 2.5", 1536, 864, 3, 300, 0, {3840, 2160, 1, true, 2}},
      {"fractional rounding", 101, 3, 1, 150, 0, {126, 4, 1, true, 1}},  // 126.25, 3.75
      {"tiny surface", 1, 1, 2, 0, 0, {2, 2, 2, false, 2}},
      {"scale wider than the buffer", 3, 1, 1, 0, 8, {3, 1, 1, false, 1}},
      {"zero width", 0, 768, 1, 0, 0, {}},
      {"zero height", 1024, 0, 2, 0, 0, {}},
      {"negative", -5, 100, 1, 0, 0, {}},
      {"larger than any buffer", 16385, 100, 1, 0, 0, {}},
      {"larger once scaled", 9000, 100, 2, 0, 0, {}},
      {"largest", 8192, 8192, 2, 0, 0, {16384, 16384, 2, false, 2}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    const TSurfaceGeometry G =
        SurfaceGeometry(C.Width, C.Height, C.OutputScale, C.Preferred120, C.Forced);
    EXPECT_EQ(G.BufferWidth, C.Want.BufferWidth);
    EXPECT_EQ(G.BufferHeight, C.Want.BufferHeight);
    EXPECT_EQ(G.Empty(), C.Want.BufferWidth == 0);
    if (G.Empty()) continue;
    EXPECT_EQ(G.BufferScale, C.Want.BufferScale);
    EXPECT_EQ(G.Viewport, C.Want.Viewport);
    EXPECT_EQ(G.PixelScale, C.Want.PixelScale);
  }
}

TEST(WaylandShm, XrgbIsTakenOverArgbAndNothingElse) {
  struct Case {
    std::vector<uint32_t> Offered;
    TShmFormat Want;
  } Cases[] = {
      {{WL_SHM_FORMAT_ARGB8888, WL_SHM_FORMAT_XRGB8888}, TShmFormat::Xrgb8888},
      {{WL_SHM_FORMAT_XRGB8888, WL_SHM_FORMAT_ARGB8888}, TShmFormat::Xrgb8888},
      {{WL_SHM_FORMAT_ARGB8888}, TShmFormat::Argb8888},
      {{WL_SHM_FORMAT_RGB565, WL_SHM_FORMAT_ABGR8888, WL_SHM_FORMAT_XBGR8888}, TShmFormat::Unusable},
      {{}, TShmFormat::Unusable},
  };
  for (const Case &C : Cases) {
    TShmFormat F = TShmFormat::Unusable;
    for (uint32_t Offered : C.Offered) F = BetterShmFormat(F, Offered);
    EXPECT_EQ(F, C.Want) << C.Offered.size() << " formats";
  }
}

// Each message's name and signature by opcode, as the protocol's documentation lists
// them (a leading number is the version that brought it).
struct Message {
  const char *Name, *Signature;
};
void ExpectMessages(const wl_message *Got, int Count, const std::vector<Message> &Want) {
  ASSERT_EQ(Count, int(Want.size()));
  for (int I = 0; I < Count; ++I) {
    EXPECT_STREQ(Got[I].name, Want[size_t(I)].Name) << "opcode " << I;
    EXPECT_STREQ(Got[I].signature, Want[size_t(I)].Signature) << "opcode " << I;
  }
}

TEST(WaylandLayerShell, TheWireOrderIsTheProtocols) {
  const wl_interface &Shell = zwlr_layer_shell_v1_interface;
  EXPECT_STREQ(Shell.name, "zwlr_layer_shell_v1");
  EXPECT_EQ(Shell.version, 4);
  ExpectMessages(Shell.methods, Shell.method_count,
                 {{"get_layer_surface", "no?ous"}, {"destroy", "3"}});
  EXPECT_EQ(Shell.event_count, 0);

  const wl_interface &Surface = zwlr_layer_surface_v1_interface;
  EXPECT_STREQ(Surface.name, "zwlr_layer_surface_v1");
  EXPECT_EQ(Surface.version, 4);
  ExpectMessages(Surface.methods, Surface.method_count,
                 {{"set_size", "uu"},
                  {"set_anchor", "u"},
                  {"set_exclusive_zone", "i"},
                  {"set_margin", "iiii"},
                  {"set_keyboard_interactivity", "u"},
                  {"get_popup", "o"},
                  {"ack_configure", "u"},
                  {"destroy", ""},
                  {"set_layer", "2u"}});
  ExpectMessages(Surface.events, Surface.event_count, {{"configure", "uuu"}, {"closed", ""}});
  // The objects the requests take: the new surface, a wl_surface, a wl_output, a popup.
  const wl_message &Get = Shell.methods[0];
  EXPECT_STREQ(Get.types[0]->name, "zwlr_layer_surface_v1");
  EXPECT_STREQ(Get.types[1]->name, "wl_surface");
  EXPECT_STREQ(Get.types[2]->name, "wl_output");
  EXPECT_STREQ(Surface.methods[5].types[0]->name, "xdg_popup");

  // The values the saver sends.
  EXPECT_EQ(ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, 0);
  EXPECT_EQ(ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, 3);
  EXPECT_EQ(ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT,
            15);
  EXPECT_EQ(ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE, 0);
  EXPECT_EQ(ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE, 1);
}

}  // namespace
