// tolvane on a real compositor the tests start: headless sway (layer-shell) with two
// outputs of different sizes, one at scale 2, and cage (no layer-shell) for the
// full-screen fallback. The compositor and the saver run as an unprivileged user.
#include <gtest/gtest.h>

#include <algorithm>

// After gtest: the support brings Xlib's macros.
#include "tests/wayland/wayland_test_support.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Two outputs side by side: 1280 x 1024 at scale 1, 1024 x 768 device pixels at scale 2.
const char *const TwoOutputs =
    "output HEADLESS-1 mode 1280x1024 position 0 0\n"
    "output HEADLESS-2 mode 1024x768 position 1280 0 scale 2\n";

std::unique_ptr<TCompositor> StartSway(int Outputs = 2, const char *Config = TwoOutputs) {
  auto Sway = TCompositor::Sway(Outputs, Config);
  EXPECT_EQ(Sway->Error(), "");
  return Sway;
}

// The markers' top-left corners, in device pixels, for a field of Width x Height device
// pixels drawn at Scale: launchers at the middle and a third of the field either side,
// standing on its bottom edge.
std::vector<std::pair<int, int>> MarkerCorners(int Width, int Height, int Scale) {
  const int W = Width / Scale, H = Height / Scale;
  const int C = W / 2, L = C - W / 3, R = C + W / 3;
  return {{(L - 4) * Scale, (H - 8) * Scale},
          {(C - 4) * Scale, (H - 8) * Scale},
          {(R - 4) * Scale, (H - 8) * Scale}};
}

bool AllMarkers(const TPixels &P, int Scale) {
  if (P.Empty()) return false;
  for (auto [X, Y] : MarkerCorners(P.Width, P.Height, Scale))
    if (!MarkerAt(P, X, Y, Scale)) return false;
  return true;
}

// Whether every aligned Scale x Scale block is of one colour.
bool BlocksUniform(const TPixels &P, int Scale) {
  for (int Y = 0; Y + Scale <= P.Height; Y += Scale)
    for (int X = 0; X + Scale <= P.Width; X += Scale)
      for (int Dy = 0; Dy < Scale; ++Dy)
        for (int Dx = 0; Dx < Scale; ++Dx)
          if (P.At(X + Dx, Y + Dy) != P.At(X, Y)) return false;
  return true;
}

// Pixels neither black nor a marker's: the battle's sprites.
int SpritePixels(const TPixels &P, int Rows) {
  int Count = 0;
  for (int Y = 0; Y < Rows && Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X) Count += P.At(X, Y) != 0;
  return Count;
}

std::vector<std::string> Saver(const std::vector<std::string> &Extra) {
  std::vector<std::string> Args{TOLVANE};
  Args.insert(Args.end(), Extra.begin(), Extra.end());
  return Args;
}

TEST(WaylandSaver, EachOutputShowsItsOwnBattleAtItsOwnScale) {
  auto Sway = StartSway();
  ASSERT_EQ(Sway->Error(), "");
  TChild Run(Sway->AsUser(Saver({"--wayland", "--seed", "5"})));
  TPixels One, Two;
  // Launchers on each output's own bottom rows at its own thirds, each field pixel one
  // device pixel on the first output and a 2 x 2 block on the second.
  EXPECT_TRUE(WaitFor([&] { return AllMarkers(One = Sway->Screenshot("HEADLESS-1"), 1); }, 20000))
      << One.Width << " x " << One.Height << "; " << Run.Err();
  EXPECT_TRUE(WaitFor([&] { return AllMarkers(Two = Sway->Screenshot("HEADLESS-2"), 2); }, 20000))
      << Two.Width << " x " << Two.Height << "; " << Run.Err();
  EXPECT_EQ(One.Width, 1280);
  EXPECT_EQ(Two.Width, 1024);
  // Both battles running: enemies in the top rows of each.
  EXPECT_TRUE(WaitFor([&] { return SpritePixels(Sway->Screenshot("HEADLESS-1"), 200) > 500; }, 20000));
  EXPECT_TRUE(WaitFor([&] { return SpritePixels(Two = Sway->Screenshot("HEADLESS-2"), 200) > 500; }, 20000));
  EXPECT_TRUE(BlocksUniform(Two, 2)) << "the scale-2 output's battle is not drawn in 2 x 2 blocks";
  One = Sway->Screenshot("HEADLESS-1");
  EXPECT_FALSE(BlocksUniform(One, 2)) << "the scale-1 output's battle is drawn at 2";
  // Their own battles: the same seed would put the same enemies at the same field
  // positions; seeded apart, the top rows differ.
  int Same = 0, Lit = 0;
  for (int Y = 0; Y < 150; ++Y)
    for (int X = 0; X < 512; ++X) {
      const uint32_t A = One.At(X, Y), B = Two.At(2 * X, 2 * Y);
      Lit += A != 0;
      Same += A != 0 && A == B;
    }
  EXPECT_LT(Same, Lit / 2 + 1) << "the two outputs show the same battle";
  EXPECT_TRUE(Run.Running()) << Run.Err();
}

TEST(WaylandSaver, AKeyEndsItWithStatusZero) {
  auto Sway = StartSway();
  ASSERT_EQ(Sway->Error(), "");
  TChild Run(Sway->AsUser(Saver({"--wayland", "--seed", "2"})));
  ASSERT_TRUE(WaitFor([&] { return AllMarkers(Sway->Screenshot("HEADLESS-1"), 1); }, 20000))
      << Run.Err();
  ASSERT_TRUE(Sway->TypeKey());
  // wtype presses the key after its pause, then returns: the saver ends at the key.
  const auto Typed = std::chrono::steady_clock::now();
  ASSERT_TRUE(Run.Wait(10000)) << "still running after the key";
  const auto Ended = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - Typed);
  EXPECT_EQ(Run.ExitStatus(), 0) << Run.Err();
  EXPECT_EQ(Run.Err(), "");
  RecordProperty("MillisecondsAfterTheKey", int(Ended.count()));
}

TEST(WaylandSaver, TheBackgroundIgnoresKeysAndEndsCleanlyOnSigterm) {
  for (const int Signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(Signal == SIGTERM ? "SIGTERM" : "SIGINT");
    auto Sway = StartSway();
    ASSERT_EQ(Sway->Error(), "");
    TChild Run(Sway->AsUser(Saver({"--background", "--seed", "4"})));
    // Nothing over it on an empty desktop: it shows.
    ASSERT_TRUE(WaitFor([&] { return AllMarkers(Sway->Screenshot("HEADLESS-2"), 2); }, 20000))
        << Run.Err();
    ASSERT_TRUE(Sway->TypeKey());
    EXPECT_FALSE(WaitFor([&] { return !Run.Running(); }, 1500)) << "a key ended the background";
    kill(Run.Pid(), Signal);
    ASSERT_TRUE(Run.Wait(10000));
    EXPECT_EQ(Run.ExitStatus(), 0) << Run.Err();
    EXPECT_EQ(Run.Err(), "");
  }
}

TEST(WaylandSaver, AnOutputThatComesGainsABattleAndOneThatGoesLosesIt) {
  auto Sway = StartSway(1, "output HEADLESS-1 mode 800x600\noutput HEADLESS-2 mode 640x480\n");
  ASSERT_EQ(Sway->Error(), "");
  TChild Run(Sway->AsUser(Saver({"--background", "--seed", "8"})));
  ASSERT_TRUE(WaitFor([&] { return AllMarkers(Sway->Screenshot("HEADLESS-1"), 1); }, 20000))
      << Run.Err();
  ASSERT_EQ(Sway->SwayMsg({"create_output"}).ExitStatus, 0);
  TPixels New;
  EXPECT_TRUE(WaitFor([&] { return AllMarkers(New = Sway->Screenshot("HEADLESS-2"), 1); }, 20000))
      << New.Width << " x " << New.Height << "; " << Run.Err();
  EXPECT_EQ(New.Width, 640);
  // Gone while it draws (disabled: sway 1.7 cannot unplug a headless output, and its
  // wl_output goes just the same): its battle goes, the other goes on.
  ASSERT_EQ(Sway->SwayMsg({"output", "HEADLESS-2", "disable"}).ExitStatus, 0);
  const TPixels Before = Sway->Screenshot("HEADLESS-1");
  EXPECT_TRUE(WaitFor([&] { return Sway->Screenshot("HEADLESS-1").Rgb != Before.Rgb; }, 20000))
      << "the remaining output stopped";
  EXPECT_TRUE(Run.Running()) << Run.Err();
  kill(Run.Pid(), SIGTERM);
  ASSERT_TRUE(Run.Wait(10000));
  EXPECT_EQ(Run.ExitStatus(), 0) << Run.Err();
}

TEST(WaylandSaver, SixteenOutputsEachGetABattle) {
  auto Sway = StartSway(16, "output * mode 320x240\n");
  ASSERT_EQ(Sway->Error(), "");
  TChild Run(Sway->AsUser(Saver({"--wayland", "--seed", "1"})));
  for (int I = 1; I <= 16; ++I) {
    const std::string Name = "HEADLESS-" + std::to_string(I);
    EXPECT_TRUE(WaitFor([&] { return AllMarkers(Sway->Screenshot(Name), 1); }, 20000))
        << Name << "; " << Run.Err();
  }
  ASSERT_TRUE(Sway->TypeKey());
  ASSERT_TRUE(Run.Wait(10000));
  EXPECT_EQ(Run.ExitStatus(), 0) << Run.Err();
}

TEST(WaylandSaver, AWindowOfItsOwnRestartsOnANewSizeAndEndsWhenClosed) {
  auto Sway = StartSway(1, "output HEADLESS-1 mode 1280x1024\n");
  ASSERT_EQ(Sway->Error(), "");
  TChild Run(Sway->AsUser(Saver({"--window", "--seed", "6"})));
  // Tiled alone, it fills the output but for sway's borders; its app id and title.
  TRun Tree;
  ASSERT_TRUE(WaitFor([&] {
    Tree = Sway->SwayMsg({"-t", "get_tree"});
    return Tree.Out.find("\"app_id\": \"tolvane\"") != std::string::npos;
  }, 20000)) << Tree.Out << Run.Err();
  EXPECT_NE(Tree.Out.find("\"name\": \"Tolvane\""), std::string::npos);
  // Shown first (its markers' lime on the screen): a window made floating before it is
  // shown is placed by sway where it maps, not where it was moved to.
  ASSERT_TRUE(WaitFor([&] {
    const TPixels P = Sway->Screenshot("HEADLESS-1");
    return std::find(P.Rgb.begin(), P.Rgb.end(), 0x00FF00u) != P.Rgb.end();
  }, 20000)) << Run.Err();
  // Floating at 500 x 300: the battle starts again on that field.
  ASSERT_EQ(Sway->SwayMsg({"[app_id=tolvane]", "floating", "enable,", "resize", "set", "500",
                           "300,", "move", "position", "0", "0"})
                .ExitStatus,
            0);
  EXPECT_TRUE(WaitFor([&] {
    const TPixels P = Sway->Screenshot("HEADLESS-1");
    if (P.Empty()) return false;
    // sway draws a border around a floating window: find the field by its markers.
    for (int Top = 0; Top < 40; ++Top)
      for (int Left = 0; Left < 40; ++Left) {
        bool All = true;
        for (auto [X, Y] : MarkerCorners(500, 300, 1)) All = All && MarkerAt(P, Left + X, Top + Y);
        if (All) return true;
      }
    return false;
  }, 20000)) << Run.Err();
  ASSERT_EQ(Sway->SwayMsg({"[app_id=tolvane]", "kill"}).ExitStatus, 0);
  ASSERT_TRUE(Run.Wait(10000));
  EXPECT_EQ(Run.ExitStatus(), 0) << Run.Err();
}

TEST(WaylandSaver, WithoutLayerShellEachOutputGetsAFullScreenWindow) {
  // cage shows one application full screen and has no layer-shell, as GNOME.
  const std::string Dir = MakeUserDir("cage");
  auto Cage = TCompositor::Cage({TOLVANE, "--wayland", "--seed", "3"});
  ASSERT_EQ(Cage->Error(), "");
  // The battle over the whole output: enemies along the top of its full width, and
  // interceptors rising from the launchers at its thirds. (Not the markers: cage 0.1.4's
  // headless output comes up at a moment of its own and does not repaint what was shown
  // before, so they can be missing though the surface holds them.)
  TPixels P;
  EXPECT_TRUE(WaitFor([&] {
    P = Cage->Screenshot("HEADLESS-1");
    return P.Width == 1280 && P.Height == 720 && SpritePixels(P, 200) > 500;
  }, 20000)) << P.Width << " x " << P.Height << "; " << Cage->Process().Err();
  int LeftHalf = 0, RightHalf = 0;
  for (int Y = 0; Y < 200 && !P.Empty(); ++Y)
    for (int X = 0; X < P.Width; ++X) (X < P.Width / 2 ? LeftHalf : RightHalf) += P.At(X, Y) != 0;
  EXPECT_GT(LeftHalf, 100);
  EXPECT_GT(RightHalf, 100);
  // cage offers no virtual keyboard to type with: the saver is ended by the session's
  // signal, and cage with it.
  const std::string Children =
      ReadFile("/proc/" + std::to_string(Cage->Process().Pid()) + "/task/" +
               std::to_string(Cage->Process().Pid()) + "/children");
  const pid_t Saver = pid_t(std::atoi(Children.c_str()));
  ASSERT_GT(Saver, 0) << "no saver under cage";
  kill(Saver, SIGTERM);
  EXPECT_TRUE(Cage->Process().Wait(10000));
  EXPECT_EQ(Cage->Process().Err().find("tolvane:"), std::string::npos) << Cage->Process().Err();
}

TEST(WaylandSaver, ProblemsGetOneLineAndStatusOne) {
  // No compositor at all.
  const std::string Dir = MakeUserDir("none");
  for (const char *Mode : {"--wayland", "--background", "--window"}) {
    const TRun R = RunProgram({TOLVANE, Mode}, {{"WAYLAND_DISPLAY", "wayland-none"},
                                                {"XDG_RUNTIME_DIR", Dir},
                                                {"DISPLAY", std::nullopt}});
    ASSERT_TRUE(R.Ended) << Mode;
    EXPECT_EQ(R.ExitStatus, 1) << Mode;
    EXPECT_EQ(R.Err, "tolvane: no Wayland compositor: cannot connect to 'wayland-none'\n") << Mode;
  }
  // A compositor that goes away while the saver runs.
  auto Sway = StartSway();
  ASSERT_EQ(Sway->Error(), "");
  TChild Run(Sway->AsUser(Saver({"--wayland", "--seed", "9"})));
  ASSERT_TRUE(WaitFor([&] { return AllMarkers(Sway->Screenshot("HEADLESS-1"), 1); }, 20000));
  kill(Sway->Process().Pid(), SIGKILL);
  ASSERT_TRUE(Run.Wait(10000));
  EXPECT_EQ(Run.ExitStatus(), 1);
  EXPECT_EQ(Run.Err(), "tolvane: lost the connection to the Wayland compositor\n");
  // A background where there is no layer-shell.
  auto Cage = TCompositor::Cage({TOLVANE, "--background"});
  ASSERT_EQ(Cage->Error(), "");
  ASSERT_TRUE(Cage->Process().Wait(20000));
  EXPECT_NE(Cage->Process().Err().find("tolvane: the Wayland compositor has no layer-shell"),
            std::string::npos)
      << Cage->Process().Err();
}

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests) && !CanRunCompositors()) {
    std::puts("skipped: the compositors run as a user of their own, which needs root");
    return 77;
  }
  return RUN_ALL_TESTS();
}
