// The battle at a pixel scale: the choice of the scale from a screen's density, the calls
// the scaling canvas hands on, enlarged copies, and whole battles whose real pixels must
// be the field's pixels blown up.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "display/drawing.h"
#include "display/pictures.h"
#include "tests/battle_fixture.h"
#include "ui/forwarding_canvas.h"
#include "ui/raster_canvas.h"
#include "ui/scaled_canvas.h"

namespace {

TEST(PixelScale, IsTheNearestWholeNumberOfTheDensityOver96HalvesDown) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const double Inf = std::numeric_limits<double>::infinity();
  const struct {
    double Dpi;
    int32_t Scale;
  } Cases[] = {
      {96, 1},     {120, 1}, {144, 1}, {144.5, 2}, {168, 2}, {192, 2},  {240, 2},
      {240.5, 3},  {288, 3}, {336, 3}, {337, 4},   {720, 7}, {721, 8},  {768, 8},
      {100000, 8}, {Inf, 8}, {72, 1},  {1, 1},     {0, 1},   {-192, 1}, {NaN, 1},
  };
  for (const auto &C : Cases) EXPECT_EQ(PixelScaleForDpi(C.Dpi), C.Scale) << C.Dpi << " dpi";
}

TEST(ScaledCanvas, HandsOnLogicalCallsInRealPixels) {
  TFakeCanvas Real;
  TScaledCanvas Scaled(Real, 1);
  const TImage Image("imgRes", ResPicture);
  TCanvas *NoCanvas = nullptr;
  const TShape Marker("shpBaseC", NoCanvas);
  auto Draw = [&] {
    Real.Calls.clear();
    Scaled.CopyRect({-3, 4, 28, 35}, Image, {32, 0, 63, 31});
    Scaled.FillRect({0, 0, 640, 480});
    Scaled.SetPenColor(clWhite);
    Scaled.Arc(10, 20, 10, 20, 10, 20, 10, 20);  // radius 0: one pixel
    Scaled.ShapeMoved(Marker);
    Scaled.ShapeShown(Marker);
    return Real.Calls;
  };
  // At 1 nothing changes, arcs included.
  EXPECT_EQ(Draw(), (std::vector<std::string>{
                        "copy imgRes -3 4 28 35 32 0 63 31", "fill 0 0 640 480", "pen FFFFFF",
                        "arc 10 20 10 20 10 20 10 20", "moved shpBaseC 0 0", "shown shpBaseC 1"}));
  // Above 1 the field clips, on the left as on the right.
  Scaled.SetScale(3);
  EXPECT_EQ(Draw(), (std::vector<std::string>{
                        "copy imgRes 0 12 84 105 35 0 63 31", "fill 0 0 1920 1440", "pen FFFFFF",
                        "penfill 30 60 33 63", "moved shpBaseC 0 0", "shown shpBaseC 1"}));
  // Out of range scales are clamped.
  Scaled.SetScale(0);
  EXPECT_EQ(Scaled.Scale(), 1);
  Scaled.SetScale(9);
  EXPECT_EQ(Scaled.Scale(), MaxPixelScale);
  // Edges far out are clamped, not wrapped.
  Real.Calls.clear();
  Scaled.FillRect({INT32_MIN, -1, INT32_MAX, 1});
  EXPECT_EQ(Real.Calls, std::vector<std::string>{"fill 0 0 2147483647 8"});
  // A field of 10 x 8: what lies past it is cut off, copies losing their source's edge.
  Scaled.SetScale(2);
  Scaled.SetField(10, 8);
  Real.Calls.clear();
  Scaled.CopyRect({5, 5, 36, 36}, Image, {0, 0, 31, 31});
  Scaled.CopyRect({10, 0, 41, 31}, Image, {0, 0, 31, 31});
  Scaled.FillRect({8, 6, 20, 20});
  Scaled.FillRect({0, 8, 10, 9});
  const TRect Pens[] = {{9, 7, 10, 8}, {10, 7, 11, 8}};
  Scaled.FillPenRects(Pens, 2);
  Scaled.Arc(9, 8, 9, 8, 9, 8, 9, 8);  // a pixel below the field
  Scaled.Arc(9, 7, 9, 7, 9, 7, 9, 7);
  EXPECT_EQ(Real.Calls,
            (std::vector<std::string>{"copy imgRes 10 10 20 16 0 0 5 3", "fill 16 12 20 16",
                                      "penfill 18 14 20 16", "penfill 18 14 20 16"}));
}

// What an enlarged copy must give, pixel by pixel: destination offset (i, j) shows source
// pixel (SX + i / K, SY + j / K) where both exist, and keeps its colour elsewhere.
void ExpectEnlargedCopy(const TPicture &Pic, const TRect &Dest, const TRect &Source, int32_t K) {
  const int32_t W = 40, H = 30;
  const TColor Before = 0x123456;
  // On a canvas of that scale the saver's pictures come prepared; on one of scale 1 not.
  for (int32_t CanvasScale : {K, 1}) {
    TRasterCanvas Canvas(W, H, CanvasScale);
    Canvas.SetPenColor(Before);
    const TRect All{0, 0, W, H};
    Canvas.FillPenRects(&All, 1);
    Canvas.CopyRect(Dest, TImage("picture", Pic), Source);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const int32_t I = X - Dest.Left, J = Y - Dest.Top;
        // Without a whole multiple, the common top-left part.
        const int32_t CW = K > 1 ? Dest.Right - Dest.Left
                                 : std::min(Dest.Right - Dest.Left, Source.Right - Source.Left);
        const int32_t CH = K > 1 ? Dest.Bottom - Dest.Top
                                 : std::min(Dest.Bottom - Dest.Top, Source.Bottom - Source.Top);
        TColor Want = Before;
        if (I >= 0 && J >= 0 && I < CW && J < CH) {
          const int32_t SX = Source.Left + I / K, SY = Source.Top + J / K;
          if (SX >= 0 && SY >= 0 && SX < Pic.Width && SY < Pic.Height)
            Want = Palette16[Pic.Pixels[SY * Pic.Width + SX] & 15] & 0xFFFFFF;
        }
        ASSERT_EQ(Canvas.Pixel(X, Y), Want)
            << "pixel (" << X << "," << Y << ") of a copy to (" << Dest.Left << "," << Dest.Top
            << ") at " << K << "x on a canvas of scale " << CanvasScale;
      }
  }
}

TEST(RasterCanvas, EnlargesCopiesByWholeNumbersAndClipsMidBlock) {
  // A picture of its own (copied through palette indices) and one of the saver's (copied
  // from its prepared pixels): both ways must agree with the rule.
  static const uint8_t Own[5 * 4] = {1,  2,  3,  4,  5,  6,  7,  8, 9, 10,
                                     11, 12, 13, 14, 15, 16, 17, 0, 1, 2};
  const TPicture OwnPicture{5, 4, Own};
  for (const TPicture *Pic : {&OwnPicture, &Scad1Picture}) {
    SCOPED_TRACE(Pic == &OwnPicture ? "own picture" : "saver picture");
    ExpectEnlargedCopy(*Pic, {2, 3, 14, 15}, {0, 0, 4, 4}, 3);    // inside
    ExpectEnlargedCopy(*Pic, {-4, -5, 8, 7}, {1, 1, 5, 5}, 3);    // off the top left
    ExpectEnlargedCopy(*Pic, {30, 22, 46, 38}, {0, 0, 8, 8}, 2);  // off the bottom right
    ExpectEnlargedCopy(*Pic, {0, 0, 12, 12}, {-1, -2, 5, 4}, 2);  // source partly outside
    ExpectEnlargedCopy(*Pic, {1, 1, 7, 7}, {3, 2, 6, 5}, 2);      // source past the right
    ExpectEnlargedCopy(*Pic, {5, 5, 11, 9}, {0, 0, 4, 4}, 1);     // no whole multiple
  }
}

// Sends every call to two canvases: the field at scale 1, and the same field at a scale.
class TTwinCanvas : public TForwardingCanvas {
 public:
  TTwinCanvas(TCanvas &One, TCanvas &Scaled) : TForwardingCanvas(&One, &Scaled) {}
  void SetPenColor(TColor Color) override {
    if (IsFlashPeak(Pen, Color) && OnDome) OnDome();
    Pen = Color;
    TForwardingCanvas::SetPenColor(Color);
  }
  std::function<void()> OnDome;

 private:
  TColor Pen = clBlack;
};

// Whether Real is Logical blown up: real pixel (x, y) is logical pixel (x / s, y / s).
::testing::AssertionResult BlownUp(const TRasterCanvas &Logical, const TRasterCanvas &Real,
                                   int32_t Scale) {
  for (int32_t Y = 0; Y < Real.Height(); ++Y)
    for (int32_t X = 0; X < Real.Width(); ++X)
      // Logical.Pixel is black outside the field.
      if (Real.Pixel(X, Y) != Logical.Pixel(X / Scale, Y / Scale))
        return ::testing::AssertionFailure()
               << "real pixel (" << X << "," << Y << ") is " << std::hex << Real.Pixel(X, Y)
               << ", the field's (" << std::dec << X / Scale << "," << Y / Scale << ") is "
               << std::hex << Logical.Pixel(X / Scale, Y / Scale);
  return ::testing::AssertionSuccess();
}

int CountColour(const TRasterCanvas &C, TColor Colour) {
  int N = 0;
  for (int32_t Y = 0; Y < C.Height(); ++Y)
    for (int32_t X = 0; X < C.Width(); ++X) N += C.Pixel(X, Y) == Colour;
  return N;
}

// Puts the first flying enemy just above the ground, to land with a flash in the next tick.
void LandOneEnemy() {
  for (EnemySlot &E : Enemies)
    if (E.state >= esWarhead && E.state <= esFragment) {
      E.y = FieldBottom - 16 - E.dy;
      return;
    }
}

class ScaledBattle : public BattleTest, public ::testing::WithParamInterface<int32_t> {};

// The real canvas is the window: up to S - 1 pixels wider and taller than the field blown
// up. That strip must stay black, as it lies outside a window of the field's size.
TEST_P(ScaledBattle, RealPixelsAreTheFieldBlownUpEveryTickAndAtEveryFlash) {
  const int32_t S = GetParam(), W = 240, H = 200;
  TRasterCanvas One(W, H), Real(W * S + S - 1, H * S + S - 1, S);
  Real.Prepare(SaverPictures);  // One copies through the palette: the two ways agree
  TScaledCanvas Scaled(Real, S);
  Scaled.SetField(W, H);
  TTwinCanvas Twin(One, Scaled);
  int Domes = 0;
  Twin.OnDome = [&] {
    ++Domes;
    ASSERT_GT(CountColour(One, clWhite), 0);
    ASSERT_TRUE(BlownUp(One, Real, S)) << "at the white dome of flash " << Domes;
  };
  Level = 3000;  // fast enemies and carriers
  Form.Canvas = &Twin;
  Reset(W, H, 5, 256);
  const TShape *const Markers[] = {&Form.shpBaseL, &Form.shpBaseC, &Form.shpBaseR};
  One.Repaint(Markers, 3);
  Real.Repaint(Markers, 3);
  ASSERT_TRUE(BlownUp(One, Real, S)) << "first repaint";
  for (int Tick = 1; Tick <= 800; ++Tick) {
    if (Tick % 40 == 0) LandOneEnemy();
    BattleTick();
    ASSERT_TRUE(BlownUp(One, Real, S)) << "after tick " << Tick;
  }
  EXPECT_GE(Domes, 10);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledBattle, ::testing::Values(1, 2, 3));

// A browser's byte order holds the same picture: every pixel, markers and flashes too.
TEST_F(BattleTest, AbgrCanvasHoldsTheSamePixels) {
  const int32_t W = 200, H = 120;
  for (int32_t S : {1, 2}) {
    TRasterCanvas Xrgb(W * S, H * S, S), Abgr(W * S, H * S, S, TPixelOrder::Abgr);
    Abgr.Prepare(SaverPictures);
    TScaledCanvas ToXrgb(Xrgb, S), ToAbgr(Abgr, S);
    TTwinCanvas Twin(ToXrgb, ToAbgr);
    auto ExpectSame = [&](const char *When) {
      for (int32_t Y = 0; Y < H * S; ++Y)
        for (int32_t X = 0; X < W * S; ++X) {
          const uint32_t P = Xrgb.Pixel(X, Y);
          const uint32_t Want = 0xFF000000u | (P & 0xFF) << 16 | (P & 0xFF00) | P >> 16;
          ASSERT_EQ(Abgr.Pixel(X, Y), Want) << When << ", pixel (" << X << "," << Y << ")";
        }
    };
    int Domes = 0;
    Twin.OnDome = [&] {
      ++Domes;
      ExpectSame("at a white dome");
    };
    ExpectSame("new canvases");
    Level = 2000;
    Form.Canvas = &Twin;
    Reset(W, H, 9, 256);
    const TShape *const Markers[] = {&Form.shpBaseL, &Form.shpBaseC, &Form.shpBaseR};
    Xrgb.Repaint(Markers, 3);
    Abgr.Repaint(Markers, 3);
    for (int Tick = 1; Tick <= 400; ++Tick) {
      if (Tick % 40 == 0) LandOneEnemy();
      BattleTick();
    }
    ExpectSame("after 400 ticks");
    EXPECT_GT(Domes, 0);
  }
}

TEST_F(BattleTest, GroundFlashBlowsUpAndLeavesNoWhiteAtEveryScale) {
  const int32_t W = 100, H = 100;  // ten radii
  for (int32_t S = 1; S <= MaxPixelScale; ++S) {
    TRasterCanvas One(W, H), Real(W * S, H * S, S);
    TScaledCanvas Scaled(Real, S);
    TTwinCanvas Twin(One, Scaled);
    int Whites = 0;
    Twin.OnDome = [&] {
      Whites = CountColour(Real, clWhite);
      EXPECT_TRUE(BlownUp(One, Real, S)) << S << "x";
    };
    Form.Canvas = &Twin;
    Reset(W, H);
    for (int32_t gx : {0, 37, W - 1, -3, W + 4}) {
      Whites = 0;
      DrawGroundFlash(gx);
      EXPECT_GT(Whites, 0) << "flash at " << gx << ", " << S << "x";
      EXPECT_EQ(CountColour(Real, clBlack), W * S * H * S) << "flash at " << gx << ", " << S << "x";
    }
  }
}

}  // namespace
