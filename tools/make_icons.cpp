// Writes the saver's icons as .ico files for the Windows resource compiler: the program
// file's icon (16 to 256 pixels, all from its 32 x 32 art) and the window icon (32 x 32
// and 16 x 16), 4 bits a pixel with the 16-colour palette, the 256 x 256 image as a PNG.
// With --png, the window icon as PNGs for the desktop's icon theme; with --web, as PNGs
// for the browser page's manifest.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "display/pictures.h"
#include "tools/image_writers.h"

namespace {

void Put16(std::vector<uint8_t> &Out, uint32_t v) {
  Out.push_back(uint8_t(v));
  Out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t> &Out, uint32_t v) {
  Put16(Out, v & 0xFFFF);
  Put16(Out, v >> 16);
}

// One square image of an icon: palette indices and, if it has one, its mask (1 where
// transparent), both row-major.
struct TIconImage {
  int Size;
  std::vector<uint8_t> Pixels, Mask;
};

// The art sampled at SampledSize pixels a side, each pixel the art's nearest one (no
// blending, so every pixel stays one of the art's), then enlarged Scale times pixel for
// pixel.
TIconImage Draw(const TPicture &Art, const uint8_t *Mask, int SampledSize, int Scale) {
  TIconImage Out{SampledSize * Scale, {}, {}};
  const size_t Count = size_t(Out.Size) * size_t(Out.Size);
  Out.Pixels.resize(Count);
  if (Mask) Out.Mask.resize(Count);
  for (int y = 0; y < Out.Size; y++)
    for (int x = 0; x < Out.Size; x++) {
      const int From = (y / Scale) * Art.Height / SampledSize * Art.Width +
                       (x / Scale) * Art.Width / SampledSize;
      const size_t To = size_t(y) * size_t(Out.Size) + size_t(x);
      Out.Pixels[To] = Art.Pixels[From] & 15;
      if (Mask) Out.Mask[To] = Mask[From] ? 1 : 0;
    }
  return Out;
}

// The program file's icon at each size Windows asks for. Enlargements are by whole
// numbers only, so that a pixel of the art stays a square block: 64 and 256 are the art
// enlarged two and eight times. Smaller sizes sample the art: 16 keeps every second
// pixel and 24 three of every four. 48 is no whole multiple of 32: it is the 24 doubled,
// which keeps more of the screen's thin lines than the 16 tripled.
struct TProgramImage {
  int SampledSize, Scale;
};
const TProgramImage ProgramImages[] = {{16, 1}, {24, 1}, {32, 1}, {24, 2}, {32, 2}, {32, 8}};

// Images of this size and above are stored as PNG, as is the convention for 256 x 256
// (the directory gives their size as 0): 2 KB here, where a 4-bit bitmap takes 40 KB.
constexpr int PngFromSize = 256;

// A bitmap image: a BITMAPINFOHEADER of double height, the palette, the 4-bit colour
// rows and the 1-bit mask rows, both bottom-up and padded to 32 bits.
std::vector<uint8_t> BitmapImage(const TIconImage &I) {
  std::vector<uint8_t> Out;
  const int ColorStride = ((I.Size * 4 + 31) / 32) * 4, MaskStride = ((I.Size + 31) / 32) * 4;
  Put32(Out, 40);
  Put32(Out, uint32_t(I.Size));
  Put32(Out, uint32_t(I.Size * 2));
  Put16(Out, 1);
  Put16(Out, 4);
  Put32(Out, 0);
  Put32(Out, uint32_t((ColorStride + MaskStride) * I.Size));
  for (int i = 0; i < 4; i++) Put32(Out, 0);
  for (TColor C : Palette16) Put32(Out, C & 0xFFFFFF);  // RGBQUAD: blue, green, red, 0
  for (int y = I.Size - 1; y >= 0; y--) {
    std::vector<uint8_t> Row(size_t(ColorStride), 0);
    for (int x = 0; x < I.Size; x++)
      Row[size_t(x / 2)] |=
          uint8_t(I.Pixels[size_t(y) * size_t(I.Size) + size_t(x)] << (x % 2 ? 0 : 4));
    Out.insert(Out.end(), Row.begin(), Row.end());
  }
  for (int y = I.Size - 1; y >= 0; y--) {
    std::vector<uint8_t> Row(size_t(MaskStride), 0);
    for (int x = 0; x < I.Size; x++)
      if (!I.Mask.empty() && I.Mask[size_t(y) * size_t(I.Size) + size_t(x)])
        Row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    Out.insert(Out.end(), Row.begin(), Row.end());
  }
  return Out;
}

// A PNG image, 8-bit RGBA: transparent pixels have alpha 0. Empty if libpng fails.
std::vector<uint8_t> PngImage(const TIconImage &I) {
  std::vector<uint8_t> Rgba;
  Rgba.reserve(I.Pixels.size() * 4);
  for (size_t i = 0; i < I.Pixels.size(); i++) {
    const bool Clear = !I.Mask.empty() && I.Mask[i];
    const TColor C = Clear ? 0 : Palette16[I.Pixels[i]];
    for (uint8_t Byte : {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), uint8_t(Clear ? 0 : 255)})
      Rgba.push_back(Byte);
  }
  png_image Png;
  std::memset(&Png, 0, sizeof Png);
  Png.version = PNG_IMAGE_VERSION;
  Png.width = png_uint_32(I.Size);
  Png.height = png_uint_32(I.Size);
  Png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t Size = 0;
  if (!png_image_write_to_memory(&Png, nullptr, &Size, 0, Rgba.data(), 0, nullptr)) return {};
  std::vector<uint8_t> Out(Size);
  if (!png_image_write_to_memory(&Png, Out.data(), &Size, 0, Rgba.data(), 0, nullptr)) return {};
  Out.resize(Size);
  return Out;
}

bool WriteIcon(const std::string &Path, const std::vector<TIconImage> &Images) {
  std::vector<uint8_t> Out, Data;
  Put16(Out, 0);
  Put16(Out, 1);
  Put16(Out, uint32_t(Images.size()));
  uint32_t Offset = uint32_t(6 + 16 * Images.size());
  for (const TIconImage &I : Images) {
    const bool AsPng = I.Size >= PngFromSize;
    const std::vector<uint8_t> One = AsPng ? PngImage(I) : BitmapImage(I);
    if (One.empty()) return false;
    Out.push_back(uint8_t(AsPng ? 0 : I.Size));  // 0 stands for 256
    Out.push_back(uint8_t(AsPng ? 0 : I.Size));
    Out.push_back(AsPng ? 0 : 16);  // colours in the palette
    Out.push_back(0);
    Put16(Out, 1);
    Put16(Out, AsPng ? 32 : 4);
    Put32(Out, uint32_t(One.size()));
    Put32(Out, Offset);
    Offset += uint32_t(One.size());
    Data.insert(Data.end(), One.begin(), One.end());
  }
  Out.insert(Out.end(), Data.begin(), Data.end());
  std::FILE *F = std::fopen(Path.c_str(), "wb");
  if (!F) return false;
  const bool Ok = std::fwrite(Out.data(), 1, Out.size(), F) == Out.size();
  return std::fclose(F) == 0 && Ok;
}

// The hicolor sizes, each one of the window icon's images scaled up by a whole number,
// pixel for pixel, so that the pixel art stays sharp: 48 is the 16 x 16 image tripled,
// as no whole number takes 32 to 48.
struct TPngIcon {
  int Size;
  const TPicture *Art;
};
const TPngIcon PngIcons[] = {{16, &Icon16Picture}, {32, &Icon32Picture},  {48, &Icon16Picture},
                             {64, &Icon32Picture}, {128, &Icon32Picture}, {256, &Icon32Picture}};

// Writes Dir/NxN/apps/tolvane.png, the layout of an icon theme's folder.
bool WritePngIcon(const std::string &Dir, const TPngIcon &Icon) {
  const TPicture &Art = *Icon.Art;
  const int Scale = Icon.Size / Art.Width;
  std::vector<uint32_t> Pixels(size_t(Icon.Size) * size_t(Icon.Size));
  for (int y = 0; y < Icon.Size; y++)
    for (int x = 0; x < Icon.Size; x++)
      Pixels[size_t(y) * size_t(Icon.Size) + size_t(x)] =
          Palette16[Art.Pixels[(y / Scale) * Art.Width + x / Scale] & 15];
  const std::string Size = std::to_string(Icon.Size);
  const std::string Apps = Dir + "/" + Size + "x" + Size + "/apps";
  std::error_code Error;
  std::filesystem::create_directories(Apps, Error);
  return !Error && WritePng((Apps + "/tolvane.png").c_str(), Pixels.data(), Icon.Size, Icon.Size);
}

// The browser page's icons: the window icon's 32 x 32 art enlarged by a whole number and
// centred on black (the page's colour). The maskable one keeps the art inside the circle
// of 80 % of its size that every mask leaves: 288 pixels, corner to corner 407 of 409.
struct TWebIcon {
  const char *Name;
  int Size, Scale;
};
const TWebIcon WebIcons[] = {{"icon-192.png", 192, 6},
                             {"icon-512.png", 512, 16},
                             {"icon-maskable-512.png", 512, 9},
                             {"apple-touch-icon.png", 180, 5}};

bool WriteWebIcon(const std::string &Dir, const TWebIcon &Icon) {
  const TPicture &Art = Icon32Picture;
  const int ArtSize = Art.Width * Icon.Scale, Margin = (Icon.Size - ArtSize) / 2;
  std::vector<uint32_t> Pixels(size_t(Icon.Size) * size_t(Icon.Size), 0);
  for (int y = 0; y < ArtSize; y++)
    for (int x = 0; x < ArtSize; x++)
      Pixels[size_t(y + Margin) * size_t(Icon.Size) + size_t(x + Margin)] =
          Palette16[Art.Pixels[(y / Icon.Scale) * Art.Width + x / Icon.Scale] & 15];
  return WritePng((Dir + "/" + Icon.Name).c_str(), Pixels.data(), Icon.Size, Icon.Size);
}

// Writes each of Icons into Dir: 0, or 1 with a message at the first that cannot be written.
template <class TIcon, size_t N>
int WriteIcons(const char *Dir, const TIcon (&Icons)[N],
               bool (*Write)(const std::string &, const TIcon &), const char *What) {
  for (const TIcon &Icon : Icons)
    if (!Write(Dir, Icon)) {
      std::fprintf(stderr, "tolvane-icons: cannot write the %s icons to %s\n", What, Dir);
      return 1;
    }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--web"))
    return WriteIcons(argv[2], WebIcons, WriteWebIcon, "web");
  if (argc == 3 && !std::strcmp(argv[1], "--png"))
    return WriteIcons(argv[2], PngIcons, WritePngIcon, "PNG");
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: tolvane-icons OUTPUT-DIRECTORY\n"
                 "       tolvane-icons --png OUTPUT-DIRECTORY\n"
                 "       tolvane-icons --web OUTPUT-DIRECTORY\n");
    return 2;
  }
  const std::string Dir = argv[1];
  std::vector<TIconImage> Program;
  for (const TProgramImage &I : ProgramImages)
    Program.push_back(Draw(ProgramIconPicture, ProgramIconMask, I.SampledSize, I.Scale));
  if (!WriteIcon(Dir + "/program.ico", Program) ||
      !WriteIcon(Dir + "/window.ico",
                 {Draw(Icon32Picture, nullptr, 32, 1), Draw(Icon16Picture, nullptr, 16, 1)})) {
    std::fprintf(stderr, "tolvane-icons: cannot write the icons to %s\n", Dir.c_str());
    return 1;
  }
  return 0;
}
