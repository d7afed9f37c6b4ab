#pragma once

// Decodes JPEG data with libjpeg for tests that check written files.

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace orvantis::testing {

struct DecodedJpeg {
  bool ok = false;
  bool progressive = false;
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<uint8_t> rgb;  // rows top-down, red-green-blue
};

namespace jpeg_detail {

struct Errors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Only trivially destructible locals here: libjpeg's errors jump out.
inline bool DecodeInto(const std::string& bytes, DecodedJpeg& out) {
  jpeg_decompress_struct cinfo;
  Errors errors;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = [](j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
  };
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  out.progressive = cinfo.progressive_mode != FALSE;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = int(cinfo.output_width);
  out.height = int(cinfo.output_height);
  out.components = cinfo.output_components;
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgb.data() + size_t(cinfo.output_scanline) * size_t(out.width) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace jpeg_detail

// `ok` is false when the bytes are not a JPEG stream libjpeg can read.
inline DecodedJpeg DecodeJpegBytes(const std::string& bytes) {
  DecodedJpeg decoded;
  decoded.ok = jpeg_detail::DecodeInto(bytes, decoded);
  return decoded;
}

}  // namespace orvantis::testing
