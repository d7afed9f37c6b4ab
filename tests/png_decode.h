#pragma once

// Decodes PNG data with libpng for tests that check written files.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvantis::testing {

struct DecodedPng {
  bool ok = false;
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int colour_type = 0;       // PNG_COLOR_TYPE_...
  int interlace = 0;         // PNG_INTERLACE_...
  std::vector<uint8_t> rgb;  // rows top-down, red-green-blue
};

namespace png_detail {

struct Source {
  const std::string* bytes;
  size_t at;
};

inline void Read(png_structp png, png_bytep out, size_t size) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->at + size > source->bytes->size()) png_error(png, "cut short");
  std::memcpy(out, source->bytes->data() + source->at, size);
  source->at += size;
}

// Only trivially destructible locals here: libpng's errors jump out.
inline bool DecodeInto(png_structp png, png_infop info, Source& source, DecodedPng& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Pictures as tall as the format allows, not the library's default limit.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_read_fn(png, &source, Read);
  png_read_info(png, info);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.bit_depth = png_get_bit_depth(png, info);
  out.colour_type = png_get_color_type(png, info);
  out.interlace = png_get_interlace_type(png, info);
  if (out.bit_depth != 8 || out.colour_type != PNG_COLOR_TYPE_RGB) return false;
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    png_read_row(png, out.rgb.data() + size_t(y) * size_t(out.width) * 3, nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace png_detail

// `ok` is false when the bytes are not an 8-bit RGB PNG libpng can read
// (the header fields are filled in when it got that far).
inline DecodedPng DecodePngBytes(const std::string& bytes) {
  DecodedPng decoded;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  png_detail::Source source{&bytes, 0};
  if (info != nullptr) decoded.ok = png_detail::DecodeInto(png, info, source, decoded);
  png_destroy_read_struct(&png, &info, nullptr);
  return decoded;
}

}  // namespace orvantis::testing
