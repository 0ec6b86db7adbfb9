#include "platform/x11/x11_scale.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include "ui/pixel_scale.h"

namespace {

bool Blank(char C) { return C == ' ' || C == '\t'; }
bool Digit(char C) { return C >= '0' && C <= '9'; }

}  // namespace

std::optional<double> ParseDpiResource(const char *Text) {
  if (Text == nullptr) return std::nullopt;
  const char *Start = Text;
  while (Blank(*Start)) ++Start;
  const char *End = Start + std::strlen(Start);
  while (End > Start && Blank(End[-1])) --End;
  // from_chars would also take a minus sign, "inf" and "nan": a number here starts with a
  // digit or its point.
  if (Start == End || !(Digit(*Start) || *Start == '.')) return std::nullopt;
  double Dpi = 0;
  const auto [Stop, Error] = std::from_chars(Start, End, Dpi, std::chars_format::fixed);
  if (Error != std::errc() || Stop != End || Dpi <= 0) return std::nullopt;
  // No one sets a density of more than 15 digits: garbage.
  if (std::count_if(Start, End, Digit) > 15) return std::nullopt;
  return Dpi;
}

std::optional<double> PhysicalDpi(const TScreenMetrics &S) {
  if (S.WidthPixels <= 0 || S.HeightPixels <= 0 || S.WidthMm <= 0 || S.HeightMm <= 0)
    return std::nullopt;
  const double X = S.WidthPixels * 25.4 / S.WidthMm, Y = S.HeightPixels * 25.4 / S.HeightMm;
  const auto Plausible = [](double Dpi) { return Dpi >= MinPhysicalDpi && Dpi <= MaxPhysicalDpi; };
  if (!Plausible(X) || !Plausible(Y)) return std::nullopt;
  if (std::max(X, Y) > MaxPhysicalAxisRatio * std::min(X, Y)) return std::nullopt;
  return (X + Y) / 2;
}

double AutoDpi(const char *XftDpi, const TScreenMetrics &Screen) {
  if (const std::optional<double> Dpi = ParseDpiResource(XftDpi)) return *Dpi;
  if (const std::optional<double> Dpi = PhysicalDpi(Screen)) return *Dpi;
  return 96;
}

int32_t AutoPixelScale(const char *XftDpi, const TScreenMetrics &Screen) {
  return PixelScaleForDpi(AutoDpi(XftDpi, Screen));
}
