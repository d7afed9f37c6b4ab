#include "picture/image_formats.h"

#include <glib.h>

#include "base/bitmap24.h"
#include "base/error.h"
#include "base/texts.h"

namespace orvantis {

const ImageFormatInfo& FormatInfo(ImageFormat format) {
  for (const ImageFormatInfo& info : kImageFormats) {
    if (info.format == format) return info;
  }
  throw Error(texts::kUnsupportedFormat);
}

std::optional<ImageFormat> FormatNamed(const std::string& name) {
  for (const ImageFormatInfo& info : kImageFormats) {
    for (const char* known : {info.name, info.other_name}) {
      if (known && g_ascii_strcasecmp(name.c_str(), known) == 0) return info.format;
    }
  }
  return std::nullopt;
}

bool FormatHolds(ImageFormat format, int width, int height) {
  const ImageFormatInfo& info = FormatInfo(format);
  if (width > info.max_side || height > info.max_side) return false;
  if (info.max_file_bytes == 0) return true;
  // Only BMP's size is known in advance: its 54 bytes of headers and the
  // rows, each padded to 4 bytes.
  return 54 + uint64_t(Bitmap24::StrideFor(width)) * uint64_t(height) <= info.max_file_bytes;
}

}  // namespace orvantis
