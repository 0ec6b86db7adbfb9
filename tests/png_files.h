// Reading a PNG back for the tests that check what was written.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The pixels as 0x00RRGGBB, with the file's own size and format; empty if unreadable.
inline std::vector<uint32_t> ReadPng(const std::string &Path, int32_t &Width, int32_t &Height,
                                     png_uint_32 &FileFormat) {
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return {};
  FileFormat = Image.format;
  Image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> Bytes(PNG_IMAGE_SIZE(Image));
  if (!png_image_finish_read(&Image, nullptr, Bytes.data(), 0, nullptr)) return {};
  Width = static_cast<int32_t>(Image.width);
  Height = static_cast<int32_t>(Image.height);
  std::vector<uint32_t> Pixels(Bytes.size() / 3);
  for (size_t I = 0; I < Pixels.size(); ++I)
    Pixels[I] = uint32_t{Bytes[3 * I]} << 16 | uint32_t{Bytes[3 * I + 1]} << 8 | Bytes[3 * I + 2];
  return Pixels;
}
