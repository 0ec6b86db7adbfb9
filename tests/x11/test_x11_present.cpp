// The battle drawn in memory and presented in an Xvfb window, with and without MIT-SHM:
// what the window shows is what a plain raster canvas draws of the same battle, a frame
// sends what changed and nothing outside it, and a ground flash's dome is on screen for
// a frame.
#include <gtest/gtest.h>
// After gtest: Xlib defines None, Status and Bool as macros.
#include "platform/x11/frame_pacer.h"
#include "platform/x11/presented_canvas.h"
#include "platform/x11/x11_presenter.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "display/drawing.h"
#include "display/pictures.h"
#include "settings/settings.h"
#include "shell/window_battle.h"
#include "tests/alloc_counter.h"
#include "tests/x11/x11_test_support.h"

namespace {

constexpr uint32_t Seed = 12345;
// The settings every battle here takes.
constexpr SettingsValues Defaults{DefaultMisailNum, DefaultBaseVisible};

struct Transport {
  const char *Name;
  std::vector<std::string> XvfbExtra;  // switches MIT-SHM off where asked
  bool Shared;                         // what the presenter then uses
};
const Transport SharedMemory{"shared memory", {}, true};
const Transport PutImage{"put image", {"-extension", "MIT-SHM"}, false};

// The presented canvas as the saver uses it, watched from the test: how many flash peaks
// it met, and, where asked, the window as it was just after each.
class TWatchedCanvas : public TPresentedCanvas {
 public:
  using TPresentedCanvas::TPresentedCanvas;
  int Peaks = 0;
  Display *ReadAtPeaks = nullptr;  // the window read at each peak through this connection
  Window Win = 0;
  int W = 0, H = 0;
  std::vector<TPixels> AtPeaks;

 protected:
  void PenChanging(TColor From, TColor To) override {
    TPresentedCanvas::PenChanging(From, To);
    if (!IsFlashPeak(From, To)) return;
    ++Peaks;
    if (ReadAtPeaks) AtPeaks.push_back(ReadPixels(ReadAtPeaks, Win, W, H));
  }
};

// A mapped window on an Xvfb of its own, the battle presented in it, and the same battle
// drawn by a plain raster canvas: what the window must show.
class PresentTest : public ::testing::Test {
 protected:
  void Open(const Transport &T, int Width, int Height, const char *Screen = "1024x768x24") {
    D = TXvfb::Get(Screen, 0, T.XvfbExtra).Connection();
    ASSERT_NE(D, nullptr);
    W = Width;
    H = Height;
    const int Number = DefaultScreen(D);
    XSetWindowAttributes A{};
    A.override_redirect = True;  // shown at once, nothing over it
    A.background_pixel = BlackPixel(D, Number);
    Win = XCreateWindow(D, RootWindow(D, Number), 0, 0, unsigned(W), unsigned(H), 0,
                        CopyFromParent, InputOutput, CopyFromParent,
                        CWOverrideRedirect | CWBackPixel, &A);
    XMapRaised(D, Win);
    XSync(D, False);
    Presenter = std::make_unique<TX11Presenter>(D, Win, DefaultVisual(D, Number),
                                                DefaultDepth(D, Number));
    ASSERT_EQ(Presenter->Error(), "");
    Canvas = std::make_unique<TWatchedCanvas>(*Presenter, Pacer);
  }
  // The next battle started begins as in a new process, as the reference does: a start
  // keeps the level the last battle reached.
  static void FreshBattle() { LiveBattle = TBattleState{}; }
  // The reference battle at Scale on a raster of the window's size, started.
  void StartReference(int32_t Scale) {
    Reference = std::make_unique<TRasterCanvas>(W, H, Scale);
    Reference->Prepare(SaverPictures);
    ReferenceBattle = std::make_unique<TWindowBattle>(*Reference);
    ReferenceBattle->Start(W, H, Scale, Seed, Defaults);
    Reference->Repaint(ReferenceBattle->Form.BaseMarkers, 3);
  }
  // A battle at Scale on the whole window, started and its first frame shown, and the
  // reference beside it.
  void StartBattle(int32_t Scale) {
    ASSERT_TRUE(Canvas->Resize(W, H, Scale));
    FreshBattle();
    Battle = std::make_unique<TWindowBattle>(*Canvas);
    Battle->Start(W, H, Scale, Seed, Defaults);
    Canvas->Repaint(Battle->Form.BaseMarkers, 3);
    Canvas->Present();
    XSync(D, False);
    StartReference(Scale);
  }
  // One tick of both battles.
  void Tick() {
    Battle->Tick();
    ReferenceBattle->Tick();
  }
  void TearDown() override {
    ReferenceBattle.reset();
    Reference.reset();
    Battle.reset();
    Canvas.reset();
    Presenter.reset();
    if (Win) XDestroyWindow(D, Win);
    if (D) XSync(D, False);
  }
  // The window's pixels that differ from the reference's (a 24-bit screen's 32-bit
  // pixels read as they are: this runs after every tick).
  int Differences() {
    XImage *Image = XGetImage(D, Win, 0, 0, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
    if (Image == nullptr || Image->bits_per_pixel != 32) {
      if (Image) XDestroyImage(Image);
      return -1;
    }
    int Count = 0;
    for (int Y = 0; Y < H; ++Y) {
      const auto *Row = reinterpret_cast<const uint32_t *>(Image->data + Y * Image->bytes_per_line);
      for (int X = 0; X < W; ++X)
        Count += (Row[X] & 0xFFFFFFu) != (Reference->Pixel(X, Y) & 0xFFFFFFu);
    }
    XDestroyImage(Image);
    return Count;
  }

  Display *D = nullptr;
  Window Win = 0;
  int W = 0, H = 0;
  TFramePacer Pacer{0};  // every frame at once: the tests decide when
  std::unique_ptr<TX11Presenter> Presenter;
  std::unique_ptr<TWatchedCanvas> Canvas;
  std::unique_ptr<TWindowBattle> Battle;
  std::unique_ptr<TRasterCanvas> Reference;
  std::unique_ptr<TWindowBattle> ReferenceBattle;  // draws on Reference
};

TEST_F(PresentTest, TheWindowShowsTheBattleAfterEveryTickAtEachScale) {
  for (const Transport &T : {SharedMemory, PutImage})
    for (const int32_t Scale : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << T.Name << ", scale " << Scale);
      // A low, wide field, so that enemies get through and flash within the run.
      Open(T, 240 * Scale, 80 * Scale);
      EXPECT_EQ(Presenter->Shared(), T.Shared);
      StartBattle(Scale);
      ASSERT_EQ(Differences(), 0) << "the first frame";
      for (int Tick = 1; Tick <= 1000; ++Tick) {
        this->Tick();
        Canvas->Present();
        XSync(D, False);
        ASSERT_EQ(Differences(), 0) << "tick " << Tick;
      }
      EXPECT_GT(Canvas->Peaks, 0) << "no ground flash in the run";
      TearDown();
      Win = 0;
    }
}

int WhitePixels(const TPixels &P) {
  int Count = 0;
  for (uint32_t C : P.Rgb) Count += C == 0xFFFFFFu;
  return Count;
}

TEST_F(PresentTest, AGroundFlashsDomeIsOnScreenForOneFrameAndGoneAfter) {
  for (const Transport &T : {SharedMemory, PutImage})
    for (const int32_t Scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << T.Name << ", scale " << Scale);
      Open(T, 200 * Scale, 100 * Scale);
      Canvas->ReadAtPeaks = D;
      Canvas->Win = Win;
      Canvas->W = W;
      Canvas->H = H;
      ASSERT_TRUE(Canvas->Resize(W, H, Scale));
      Battle = std::make_unique<TWindowBattle>(*Canvas);
      Battle->Start(W, H, Scale, Seed, Defaults);
      Canvas->Present();
      // The dome of a field 100 high: radius 9, on the ground line under x = 100.
      DrawGroundFlash(100);
      ASSERT_EQ(Canvas->AtPeaks.size(), 1u);
      const TPixels &Peak = Canvas->AtPeaks[0];
      const int Top = (100 - 9) * Scale;
      EXPECT_EQ(Peak.At(100 * Scale, Top), 0xFFFFFFu) << "the dome's top";
      EXPECT_GE(WhitePixels(Peak), 2 * 9 * Scale * Scale) << "a dome of arcs";
      // The peak is a frame of its own: the black drawn after it waits for the next.
      XSync(D, False);
      EXPECT_EQ(ReadPixels(D, Win, W, H).Rgb, Peak.Rgb) << "the dome is held";
      Canvas->Present();
      XSync(D, False);
      EXPECT_EQ(WhitePixels(ReadPixels(D, Win, W, H)), 0) << "the black that follows";
      TearDown();
      Win = 0;
    }
}

// The part of the window a put of R must cover and may not pass: R within the window
// and, through shared memory, widened to whole 4-pixel columns (the server copies those
// faster).
TRect Covered(const TRect &R, int Width, int Height, bool Shared) {
  TRect C{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Width),
          std::min(R.Bottom, Height)};
  if (Shared && C.Left < C.Right) {
    C.Left -= C.Left % 4;
    C.Right = std::min(C.Right + (4 - C.Right % 4) % 4, Width);
  }
  return C;
}

// The presenter alone, handed the rectangles a change canvas took: every pixel the
// battle changed is sent, and nothing outside the rectangles (widened to whole columns
// through shared memory), which the magenta painted under them shows.
TEST_F(PresentTest, AFrameSendsWhatChangedAndNothingOutsideItsRectangles) {
  const unsigned long Magenta = 0xFF00FF;  // never drawn by the battle
  for (const Transport &T : {SharedMemory, PutImage}) {
    SCOPED_TRACE(T.Name);
    Open(T, 400, 300);
    ASSERT_TRUE(Presenter->Resize(W, H, 1));
    // Without the presented canvas's own frames at a flash's peak: the test puts them all.
    auto Changes =
        std::make_unique<TChangeCanvas>(Presenter->Shared() ? 0 : 256, 4, Presenter->Raster());
    auto Drawn = std::make_unique<TWindowBattle>(*Changes);
    FreshBattle();
    Drawn->Start(W, H, 1, Seed, Defaults);
    Changes->Repaint(Drawn->Form.BaseMarkers, 3);
    StartReference(1);
    std::vector<TRect> Rects(TChangeCanvas::MaxRects);
    Presenter->Put(Rects.data(), Changes->Take(Rects.data()));
    GC G = XCreateGC(D, Win, 0, nullptr);
    XSetForeground(D, G, Magenta);
    int Changed = 0;
    for (int Frame = 0; Frame < 60; ++Frame) {
      const std::vector<uint32_t> Before(Reference->Pixels(), Reference->Pixels() + W * H);
      for (int Tick = 0; Tick < 2; ++Tick) {
        Drawn->Tick();
        ReferenceBattle->Tick();
      }
      XFillRectangle(D, Win, G, 0, 0, unsigned(W), unsigned(H));
      const int32_t Count = Changes->Take(Rects.data());
      Presenter->Put(Rects.data(), Count);
      XSync(D, False);
      const TPixels P = ReadPixels(D, Win, W, H);
      ASSERT_FALSE(P.Empty());
      int64_t Sent = 0;
      std::vector<bool> Inside(size_t(W) * H);
      for (int32_t I = 0; I < Count; ++I) {
        const TRect &R = Rects[size_t(I)];
        Sent += int64_t{R.Right - R.Left} * (R.Bottom - R.Top);
        const TRect C = Covered(R, W, H, T.Shared);
        for (int Y = C.Top; Y < C.Bottom; ++Y)
          for (int X = C.Left; X < C.Right; ++X) Inside[size_t(Y) * W + X] = true;
      }
      for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
          const uint32_t Now = Reference->Pixel(X, Y) & 0xFFFFFF;
          const bool Differs = Now != (Before[size_t(Y) * W + X] & 0xFFFFFF);
          Changed += Differs;
          const uint32_t Expected = Differs || Inside[size_t(Y) * W + X] ? Now : Magenta;
          ASSERT_EQ(P.At(X, Y), Expected) << "frame " << Frame << " at " << X << "," << Y
                                          << (Differs ? ", which changed" : "");
        }
      // Merging never takes more than the drawing touched, overlaps counted again.
      EXPECT_LE(Sent, Changes->LastTouched) << "frame " << Frame;
    }
    EXPECT_GT(Changed, 1000) << "the battle moved";
    XFreeGC(D, G);
    Drawn.reset();
    Changes.reset();
    TearDown();
    Win = 0;
  }
}

// The requests a frame costs, as Xlib numbers them.
TEST_F(PresentTest, SharedMemoryFramesAreTwoRequestsHoweverMuchChanged) {
  Open(SharedMemory, 640, 480);
  StartBattle(1);
  int Sent = 0;
  for (int Frame = 0; Frame < 100; ++Frame) {
    const int PeaksBefore = Canvas->Peaks;
    const unsigned long BeforeTicks = NextRequest(D);
    for (int Tick = 0; Tick < 2; ++Tick) this->Tick();
    // A flash's peak is a frame of its own.
    EXPECT_LE(NextRequest(D) - BeforeTicks, 2u * unsigned(Canvas->Peaks - PeaksBefore));
    const unsigned long Before = NextRequest(D);
    Canvas->Present();
    EXPECT_LE(NextRequest(D) - Before, 2u) << "frame " << Frame;
    Sent += NextRequest(D) != Before;
  }
  EXPECT_GE(Sent, 90) << "frames reached the server";
  XSync(D, False);
  EXPECT_EQ(Differences(), 0);
}

TEST_F(PresentTest, ThirtyTwoBitVisualsGetOpaquePixels) {
  D = TXvfb::Get().Connection();
  ASSERT_NE(D, nullptr);
  XVisualInfo Info;
  if (!XMatchVisualInfo(D, DefaultScreen(D), 32, TrueColor, &Info))
    GTEST_SKIP() << "this server has no 32-bit TrueColor visual";
  W = 64;
  H = 48;
  XSetWindowAttributes A{};
  A.override_redirect = True;
  A.colormap = XCreateColormap(D, RootWindow(D, DefaultScreen(D)), Info.visual, AllocNone);
  A.border_pixel = 0;
  Win = XCreateWindow(D, RootWindow(D, DefaultScreen(D)), 0, 0, unsigned(W), unsigned(H), 0, 32,
                      InputOutput, Info.visual, CWOverrideRedirect | CWColormap | CWBorderPixel,
                      &A);
  XMapRaised(D, Win);
  Presenter = std::make_unique<TX11Presenter>(D, Win, Info.visual, 32);
  ASSERT_EQ(Presenter->Error(), "");
  ASSERT_TRUE(Presenter->Resize(W, H, 1));
  TfrmMain Form;
  Presenter->Raster()->CopyRect({0, 0, 32, 32}, Form.imgScad1, {0, 0, 32, 32});
  const TRect All{0, 0, W, H};
  Presenter->Put(&All, 1);
  XImage *Image = XGetImage(D, Win, 0, 0, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
  ASSERT_NE(Image, nullptr);
  const unsigned long Alpha = 0xFFFFFFFFul & ~(Info.red_mask | Info.green_mask | Info.blue_mask);
  ASSERT_NE(Alpha, 0u);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const unsigned long Pixel = XGetPixel(Image, X, Y);
      ASSERT_EQ(Pixel & Alpha, Alpha) << X << "," << Y;
      const uint32_t Colour = X < 32 && Y < 32 ? Palette16[Scad1Picture.Pixels[Y * 32 + X]] : 0;
      ASSERT_EQ(Pixel & ~Alpha, Colour) << X << "," << Y;
    }
  XDestroyImage(Image);
  XFreeColormap(D, A.colormap);
}

TEST_F(PresentTest, SixteenBitScreensShowTheColoursAsNearAsTheyHold) {
  Open(PutImage, 200, 100, "640x480x16");
  ASSERT_EQ(DefaultDepth(D, DefaultScreen(D)), 16);
  StartBattle(1);
  for (int Tick = 0; Tick < 300; ++Tick) this->Tick();
  Canvas->Present();
  XSync(D, False);
  const TPixels P = ReadPixels(D, Win, W, H);
  ASSERT_FALSE(P.Empty());
  // Each channel within what 5 or 6 bits can tell apart.
  int Lit = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const uint32_t A = P.At(X, Y), B = Reference->Pixel(X, Y);
      Lit += B != 0;
      for (int Shift : {0, 8, 16}) {
        const int Got = int(A >> Shift & 0xFF), Want = int(B >> Shift & 0xFF);
        ASSERT_LE(std::abs(Got - Want), 8) << X << "," << Y;
      }
    }
  EXPECT_GT(Lit, 100) << "the battle drew something";
}

// Woken for ticks at 100 a second, the pacer lets through at most one frame in each
// display frame, 60 in a second at 60 Hz, and after a stall one frame, not a burst.
TEST(FramePacer, OneFrameInEachDisplayFrame) {
  constexpr int64_t Ms = 1000000, Frame = 1000 * Ms / 60;
  TFramePacer Pacer(Frame);
  std::vector<int64_t> Presented;
  for (int64_t Tick = 0; Tick < 100; ++Tick)
    if (Pacer.Due(Tick * 10 * Ms)) Presented.push_back(Tick * 10 * Ms);
  EXPECT_GE(Presented.size(), 59u);
  EXPECT_LE(Presented.size(), 61u);
  for (size_t I = 1; I < Presented.size(); ++I) {
    // Each in a display frame of its own: never two in one frame's time slot.
    EXPECT_NE(Presented[I] / Frame, Presented[I - 1] / Frame) << I;
  }
  // A stall of a second: one frame when it ends, the next a frame later.
  const int64_t Late = 2000 * Ms;
  EXPECT_TRUE(Pacer.Due(Late));
  EXPECT_FALSE(Pacer.Due(Late + 10 * Ms));
  EXPECT_TRUE(Pacer.Due(Late + 20 * Ms));
}

TEST(X11Presenter, VisualsWithoutTrueColourAreRefusedWithAReason) {
  struct Case {
    int Class, Depth;
    const char *Name;
  } Cases[] = {{PseudoColor, 8, "PseudoColor"},
               {DirectColor, 24, "DirectColor"},
               {StaticGray, 1, "StaticGray"}};
  for (const Case &C : Cases) {
    Visual Fake{};
    Fake.c_class = C.Class;
    Fake.red_mask = C.Class == DirectColor ? 0xFF0000 : 0;
    Fake.green_mask = C.Class == DirectColor ? 0xFF00 : 0;
    Fake.blue_mask = C.Class == DirectColor ? 0xFF : 0;
    TX11Presenter Presenter(nullptr, 0, &Fake, C.Depth);  // refused before it touches the server
    EXPECT_NE(Presenter.Error().find(C.Name), std::string::npos) << Presenter.Error();
    EXPECT_NE(Presenter.Error().find("TrueColor"), std::string::npos) << Presenter.Error();
    EXPECT_EQ(Presenter.Error().find('\n'), std::string::npos);
    EXPECT_FALSE(Presenter.Resize(100, 100, 1));
  }
}

TEST_F(PresentTest, TicksAndFramesAllocateNothing) {
  for (const Transport &T : {SharedMemory, PutImage})
    for (const int32_t Scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << T.Name << ", scale " << Scale);
      // A low field, so that enemies land and the ground flash's arcs are drawn too.
      Open(T, 320 * Scale, 100 * Scale);
      StartBattle(Scale);
      ReferenceBattle.reset();  // only the presented battle's ticks are counted
      for (int Tick = 0; Tick < 50; ++Tick) Battle->Tick();
      int Sent = 0;  // frames that reached the server
      const long Before = AllocationCount();
      for (int Tick = 0; Tick < 2000; ++Tick) {
        Battle->Tick();
        if (Tick % 2) {
          const unsigned long Requests = NextRequest(D);
          Canvas->Present();
          Sent += NextRequest(D) != Requests;
        }
        XFlush(D);
      }
      EXPECT_EQ(AllocationCount(), Before);
      EXPECT_GE(Sent, 900) << "frames were presented";
      TearDown();
      Win = 0;
    }
}

}  // namespace
