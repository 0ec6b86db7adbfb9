#include "tools/sim_options.h"

#include "shell/options.h"
#include "ui/pixel_scale.h"
#include "ui/raster_canvas.h"

namespace {

// The --help text; the defaults from SimOptions, the scale's range from its constant.
std::string UsageText() {
  const SimOptions Defaults;
  const auto Text = [](int64_t Number) { return std::to_string(Number); };
  std::string U =
      "usage: tolvane-sim [--width W] [--height H] [--seed S] [--ticks N] [--misailnum M]\n"
      "                   [--basevisible B] [--level L] [--settings FILE] [--trace] [--dump]\n"
      "                   [--png FILE] [--gif FILE] [--every K] [--scale X] | --help | --version\n";
  U += "Runs the battle headless on a W x H field (default " + Text(Defaults.Width) + " x " +
       Text(Defaults.Height) + ") from seed S (default " + Text(Defaults.Seed) + ")\n";
  U += "for N ticks (default " + Text(Defaults.Ticks) +
       "). --trace prints every drawing call, --dump the final state,\n";
  U += "--png writes the last frame, --gif an animation at 100 ticks a second of every K-th\n";
  U += "tick (default " + Text(Defaults.Every) +
       "), plus the moment of each ground flash, which falls inside a tick.\n";
  U += "--scale draws each field pixel of the PNG and GIF as an X x X block (1 to " +
       Text(MaxPixelScale) + ", default " + Text(Defaults.Scale) + "),\n";
  U += "as a high-density screen shows it; the battle, trace and dump stay those of W x H.\n";
  return U;
}

// A file name: not empty.
template <std::string SimOptions::*Member>
bool SetsFile(SimOptions &O, const TOptionValue &V, std::string &Error) {
  if (*V.Text == '\0') {
    Error = NeedsMessage(V.Option, "a file name");
    return false;
  }
  O.*Member = V.Text;
  return true;
}

const TOption<SimOptions> Options[] = {
    {"width", TTakes::WholeNumber, 0, MaxRasterSide, SetsNumber<&SimOptions::Width>},
    {"height", TTakes::WholeNumber, 0, MaxRasterSide, SetsNumber<&SimOptions::Height>},
    {"seed", TTakes::WholeNumber, 0, UINT32_MAX, SetsNumber<&SimOptions::Seed>},
    {"ticks", TTakes::WholeNumber, 0, MaxSimTicks, SetsNumber<&SimOptions::Ticks>},
    {"level", TTakes::WholeNumber, 0, MaxLevel, SetsNumber<&SimOptions::Level>},
    // Any enemy limit and marker value a settings file may hold.
    {"misailnum", TTakes::WholeNumber, INT32_MIN, INT32_MAX, SetsNumber<&SimOptions::MisailNum>},
    {"basevisible", TTakes::WholeNumber, INT32_MIN, INT32_MAX,
     SetsNumber<&SimOptions::BaseVisible>},
    {"every", TTakes::WholeNumber, 1, MaxGifEvery, SetsNumber<&SimOptions::Every>},
    {"scale", TTakes::WholeNumber, 1, MaxPixelScale, SetsNumber<&SimOptions::Scale>},
    {"settings", TTakes::Text, 0, 0, SetsFile<&SimOptions::SettingsFile>},
    {"png", TTakes::Text, 0, 0, SetsFile<&SimOptions::PngFile>},
    {"gif", TTakes::Text, 0, 0, SetsFile<&SimOptions::GifFile>},
    {"trace", TTakes::Nothing, 0, 0, SetsTo<&SimOptions::Trace, true>},
    {"dump", TTakes::Nothing, 0, 0, SetsTo<&SimOptions::Dump, true>},
    {"help", TTakes::Nothing, 0, 0, SetsTo<&SimOptions::Help, true>},
    {"h", TTakes::Nothing, 0, 0, SetsTo<&SimOptions::Help, true>},
    {"version", TTakes::Nothing, 0, 0, SetsTo<&SimOptions::Version, true>},
};

}  // namespace

const std::string &SimUsage() {
  static const std::string Usage = UsageText();
  return Usage;
}

bool ParseSimOptions(int argc, const char *const *argv, SimOptions &O, std::string &Error) {
  return ParseOptions(argc, argv, Options, TDashes::Gnu, O, Error);
}
