// The automatic pixel scale: Xft.dpi where it holds a number, else a plausible physical
// size, else 1; and the cap a small window puts on it.
#include "platform/x11/x11_scale.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr TScreenMetrics Unknown{1920, 1080, 0, 0};

// A screen of Width x Height pixels whose millimetres give Dpi both ways, as Xvfb -dpi
// reports it (truncated to whole millimetres).
TScreenMetrics AtDpi(int32_t Width, int32_t Height, int Dpi) {
  return {Width, Height, int32_t(Width * 254 / (Dpi * 10)), int32_t(Height * 254 / (Dpi * 10))};
}

}  // namespace

TEST(X11Scale, XftDpiValuesAreDecimalNumbersOrUnset) {
  struct Case {
    const char *Text;
    std::optional<double> Dpi;
  } Cases[] = {
      {"96", 96.0},
      {"144.5", 144.5},
      {" 192\t", 192.0},
      {"192.", 192.0},
      {"0.5", 0.5},
      {".5", 0.5},
      {"000120", 120.0},
      {"123456789012345", 123456789012345.0},
      {"1.00000000000001", 1.00000000000001},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".", std::nullopt},
      {"0", std::nullopt},
      {"0.000", std::nullopt},
      {"-96", std::nullopt},
      {"+96", std::nullopt},
      {"1e2", std::nullopt},
      {"1.5E1", std::nullopt},
      {"-.5", std::nullopt},
      {"96,5", std::nullopt},
      {"96dpi", std::nullopt},
      {"9 6", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x60", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1234567890123456", std::nullopt},  // past exact whole numbers: garbage
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text ? C.Text : "(unset)");
    EXPECT_EQ(ParseDpiResource(C.Text), C.Dpi);
  }
}

TEST(X11Scale, PhysicalSizesCountOnlyWhenPlausible) {
  struct Case {
    const char *What;
    TScreenMetrics Screen;
    std::optional<double> Dpi;
  } Cases[] = {
      {"96 dpi exactly", {960, 480, 254, 127}, 96.0},
      {"axes a little apart: their mean", {1000, 1000, 254, 230}, (100.0 + 1000 * 25.4 / 230) / 2},
      {"unknown size", Unknown, std::nullopt},
      {"no width", {1920, 1080, 0, 300}, std::nullopt},
      {"negative", {1920, 1080, -508, -286}, std::nullopt},
      {"no pixels", {0, 0, 508, 286}, std::nullopt},
      {"16 x 9 mm: an aspect ratio", {1920, 1080, 16, 9}, std::nullopt},
      {"16 x 10 mm on a small screen", {640, 480, 16, 10}, std::nullopt},
      {"a projector's 1 x 1 m", {1280, 720, 1000, 1000}, std::nullopt},
      {"a TV of 1600 mm", {1920, 1080, 1600, 900}, std::nullopt},
      {"axes a fifth apart and more", {1000, 1000, 254, 211}, std::nullopt},
      {"axes twice apart", {3840, 2160, 344, 97}, std::nullopt},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    const std::optional<double> Dpi = PhysicalDpi(C.Screen);
    ASSERT_EQ(Dpi.has_value(), C.Dpi.has_value());
    if (Dpi) {
      EXPECT_DOUBLE_EQ(*Dpi, *C.Dpi);
    }
  }
}

TEST(X11Scale, TheScaleComesFromXftDpiThenThePhysicalSizeThenIsOne) {
  struct Case {
    const char *What;
    const char *XftDpi;
    TScreenMetrics Screen;
    int32_t Scale;
  } Cases[] = {
      // Xft.dpi alone: the nearest whole number to dpi / 96, halves down.
      {"96", "96", Unknown, 1},
      {"120", "120", Unknown, 1},
      {"144: a half, down", "144", Unknown, 1},
      {"144.5", "144.5", Unknown, 2},
      {"168", "168", Unknown, 2},
      {"192", "192", Unknown, 2},
      {"240: a half, down", "240", Unknown, 2},
      {"288", "288", Unknown, 3},
      {"huge: the largest scale", "5000", Unknown, 8},
      {"tiny: 1", "10", Unknown, 1},
      // Xft.dpi wins over the screen's size either way.
      {"Xft.dpi 96 on a 192-dpi screen", "96", AtDpi(1280, 720, 192), 1},
      {"Xft.dpi 192 on a 96-dpi screen", "192", AtDpi(1280, 720, 96), 2},
      // Unset or garbage: the physical size.
      {"unset, 96 dpi", nullptr, AtDpi(1920, 1080, 96), 1},
      {"unset, 120 dpi", nullptr, AtDpi(1920, 1080, 120), 1},
      {"unset, 168 dpi", nullptr, AtDpi(2560, 1440, 168), 2},
      {"unset, 192 dpi (Xvfb -dpi 192)", nullptr, {1280, 720, 169, 95}, 2},
      {"unset, a 4K 15.6-inch laptop", nullptr, {3840, 2160, 344, 194}, 3},
      {"unset, 288 dpi", nullptr, AtDpi(2880, 1800, 288), 3},
      {"garbage, 192 dpi", "lots", AtDpi(1280, 720, 192), 2},
      {"zero, 192 dpi", "0", AtDpi(1280, 720, 192), 2},
      // Neither: 1.
      {"unset, size unknown", nullptr, Unknown, 1},
      {"garbage, 16 x 9 mm", "-192", {3840, 2160, 16, 9}, 1},
      {"unset, axes apart", nullptr, {3840, 2160, 344, 97}, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(AutoPixelScale(C.XftDpi, C.Screen), C.Scale);
  }
}

// A monitor's density when several are drawn apart: the same order, with 96 for none.
TEST(X11Scale, TheAutomaticDensityIsXftDpiThenThePhysicalSizeThen96) {
  struct Case {
    const char *What;
    const char *XftDpi;
    TScreenMetrics Monitor;
    double Dpi;
  } Cases[] = {
      {"Xft.dpi over a 96-dpi size", "144.5", AtDpi(1920, 1080, 96), 144.5},
      {"the size", nullptr, {960, 480, 127, 64}, (192.0 + 480 * 25.4 / 64) / 2},
      {"garbage, no size: 96", "x", Unknown, 96.0},
      {"unset, a made-up size: 96", nullptr, {1920, 1080, 16, 9}, 96.0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_DOUBLE_EQ(AutoDpi(C.XftDpi, C.Monitor), C.Dpi);
  }
}

TEST(X11Scale, AWindowTooSmallForTheScaleTakesALowerOne) {
  struct Case {
    int32_t Wanted, Width, Height, Scale;
  } Cases[] = {
      {2, 640, 480, 2}, {3, 401, 301, 3}, {8, 5, 100, 5},    {8, 100, 3, 3},   {2, 1, 1, 1},
      {2, 0, 0, 1},     {0, 640, 480, 1}, {-4, 640, 480, 1}, {9, 640, 480, 8},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Wanted << " for " << C.Width << "x" << C.Height);
    EXPECT_EQ(WindowPixelScale(C.Wanted, C.Width, C.Height), C.Scale);
  }
}
