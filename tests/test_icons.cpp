// tolvane-icons --png run as the build runs it: the desktop icons in the hicolor layout,
// each one of the window icon's images scaled up pixel for pixel.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/pictures.h"
#include "tests/png_files.h"

namespace {

std::string TempDir(const std::string &Name) {
  const std::string Dir =
      ::testing::TempDir() + "tolvane-icons-" + std::to_string(getpid()) + "-" + Name;
  std::filesystem::remove_all(Dir);
  return Dir;
}

int Icons(const std::string &Args) {
  const std::string Command = std::string(TOLVANE_ICONS) + " " + Args + " >/dev/null 2>&1";
  const int Raw = std::system(Command.c_str());
  return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
}

}  // namespace

TEST(PngIcons, EverySizeIsItsArtScaledUpPixelForPixel) {
  const std::string Dir = TempDir("sizes");
  ASSERT_EQ(Icons("--png " + Dir), 0);
  struct Case {
    uint32_t Size;
    const TPicture *Art;
  };
  // 48 cannot be a whole multiple of 32: it is the 16 x 16 image tripled.
  const Case Cases[] = {{16, &Icon16Picture}, {32, &Icon32Picture},  {48, &Icon16Picture},
                        {64, &Icon32Picture}, {128, &Icon32Picture}, {256, &Icon32Picture}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Size);
    const std::string Side = std::to_string(C.Size);
    png_uint_32 Format = 0;
    int32_t ReadW = 0, ReadH = 0;
    const std::vector<uint32_t> Pixels =
        ReadPng(Dir + "/" + Side + "x" + Side + "/apps/tolvane.png", ReadW, ReadH, Format);
    const uint32_t W = uint32_t(ReadW), H = uint32_t(ReadH);
    ASSERT_EQ(W, C.Size);
    ASSERT_EQ(H, C.Size);
    EXPECT_EQ(Format, png_uint_32{PNG_FORMAT_RGB});
    const uint32_t Scale = C.Size / uint32_t(C.Art->Width);
    int Wrong = 0;
    for (uint32_t y = 0; y < H; y++)
      for (uint32_t x = 0; x < W; x++) {
        const uint8_t Index = C.Art->Pixels[(y / Scale) * uint32_t(C.Art->Width) + x / Scale];
        if (Pixels[y * W + x] != Palette16[Index] && Wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Pixels[y * W + x]
                        << ", the art's colour " << Palette16[Index];
      }
    EXPECT_EQ(Wrong, 0);
  }
  // Nothing but the theme's folders: the build installs the whole tree.
  int Files = 0;
  for (const auto &E : std::filesystem::recursive_directory_iterator(Dir))
    if (E.is_regular_file()) {
      Files++;
      EXPECT_EQ(E.path().filename(), "tolvane.png") << E.path();
    }
  EXPECT_EQ(Files, int(std::size(Cases)));
  std::filesystem::remove_all(Dir);
}

TEST(PngIcons, BadUseAndUnwritableFoldersFail) {
  const std::string Blocker = TempDir("blocker");
  std::ofstream(Blocker) << "a file, not a folder";
  struct Case {
    std::string Args;
    int Status;
  };
  const Case Cases[] = {
      {"", 2},
      {"--png", 2},
      {"--png a b", 2},
      {"--bmp " + Blocker, 2},
      {"--png " + Blocker, 1},         // a file where the folder should be
      {"--png " + Blocker + "/x", 1},  // a folder under a file
  };
  for (const Case &C : Cases) EXPECT_EQ(Icons(C.Args), C.Status) << C.Args;
  std::filesystem::remove(Blocker);
}
