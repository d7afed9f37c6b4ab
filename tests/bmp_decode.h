#pragma once

// Decodes the 24-bit BMP files the program writes, for tests that check them:
// the header fields as stored, and the pixels in the layout DecodedJpeg has.

#include <cstdint>
#include <string>
#include <vector>

namespace orvantis::testing {

struct DecodedBmp {
  // A bottom-up 24-bit BMP with every row present; the pixels and the
  // padding check are filled in only then.
  bool ok = false;
  // Header fields at their file offsets.
  uint32_t file_size = 0;           // 2
  uint32_t reserved = 0;            // 6
  uint32_t data_offset = 0;         // 10
  uint32_t info_size = 0;           // 14
  int32_t width = 0;                // 18
  int32_t height = 0;               // 22, positive for bottom-up rows
  uint16_t planes = 0;              // 26
  uint16_t bits = 0;                // 28
  uint32_t compression = 0;         // 30
  uint32_t image_size = 0;          // 34
  uint32_t x_pixels_per_metre = 0;  // 38
  uint32_t y_pixels_per_metre = 0;  // 42
  // Every row's padding bytes are zero.
  bool zero_padding = false;
  std::vector<uint8_t> rgb;  // rows top-down, red-green-blue
};

namespace bmp_detail {

inline uint32_t Le32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline uint16_t Le16(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

}  // namespace bmp_detail

// `ok` is false for anything but a complete bottom-up 24-bit BMP.
inline DecodedBmp DecodeBmpBytes(const std::string& bytes) {
  using bmp_detail::Le16;
  using bmp_detail::Le32;
  DecodedBmp bmp;
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return bmp;
  bmp.file_size = Le32(bytes, 2);
  bmp.reserved = Le32(bytes, 6);
  bmp.data_offset = Le32(bytes, 10);
  bmp.info_size = Le32(bytes, 14);
  bmp.width = int32_t(Le32(bytes, 18));
  bmp.height = int32_t(Le32(bytes, 22));
  bmp.planes = Le16(bytes, 26);
  bmp.bits = Le16(bytes, 28);
  bmp.compression = Le32(bytes, 30);
  bmp.image_size = Le32(bytes, 34);
  bmp.x_pixels_per_metre = Le32(bytes, 38);
  bmp.y_pixels_per_metre = Le32(bytes, 42);
  if (bmp.width <= 0 || bmp.height <= 0 || bmp.bits != 24 || bmp.compression != 0) return bmp;

  const size_t width = size_t(bmp.width);
  const size_t height = size_t(bmp.height);
  const size_t used = width * 3;
  const size_t stride = (used + 3) & ~size_t(3);
  if (bytes.size() < bmp.data_offset || (bytes.size() - bmp.data_offset) / stride < height) {
    return bmp;
  }
  bmp.zero_padding = true;
  bmp.rgb.resize(used * height);
  for (size_t y = 0; y < height; ++y) {
    const size_t row = bmp.data_offset + stride * (height - 1 - y);
    uint8_t* out = &bmp.rgb[y * used];
    for (size_t x = 0; x < used; x += 3) {
      out[x] = uint8_t(bytes[row + x + 2]);
      out[x + 1] = uint8_t(bytes[row + x + 1]);
      out[x + 2] = uint8_t(bytes[row + x]);
    }
    for (size_t i = used; i < stride; ++i) {
      if (bytes[row + i] != 0) bmp.zero_padding = false;
    }
  }
  bmp.ok = true;
  return bmp;
}

}  // namespace orvantis::testing
