#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/texts.h"
#include "capture/image_file.h"

namespace orvantis {

namespace {

constexpr uint32_t kHeadersSize = 14 + 40;
// 2835 pixels per metre is 72 dots per inch, the usual screen resolution.
constexpr uint32_t kPixelsPerMetre = 2835;

void Put16(uint8_t*& at, uint16_t value) {
  *at++ = uint8_t(value);
  *at++ = uint8_t(value >> 8);
}

void Put32(uint8_t*& at, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *at++ = uint8_t(value >> shift);
}

[[noreturn]] void FailWrite() {
  // stdio does not always set errno (a short write to a full pipe, say).
  const int error_number = errno != 0 ? errno : EIO;
  throw Error(texts::kBmpWriteFailed + SystemReason(error_number));
}

void WriteBytes(const uint8_t* bytes, size_t size, std::FILE* out) {
  errno = 0;
  if (std::fwrite(bytes, 1, size, out) != size) FailWrite();
}

}  // namespace

void WriteBmp(const Bitmap24& image, std::FILE* out) {
  CheckImageSize(image.width(), image.height(), ImageFormat::kBmp);
  const size_t stride = image.stride();
  const uint32_t image_size = uint32_t(stride * size_t(image.height()));

  uint8_t headers[kHeadersSize];
  uint8_t* at = headers;
  // File header.
  *at++ = 'B';
  *at++ = 'M';
  Put32(at, kHeadersSize + image_size);
  Put16(at, 0);
  Put16(at, 0);
  Put32(at, kHeadersSize);
  // Information header; a positive height means the rows run bottom-up.
  Put32(at, 40);
  Put32(at, uint32_t(image.width()));
  Put32(at, uint32_t(image.height()));
  Put16(at, 1);   // planes
  Put16(at, 24);  // bits per pixel
  Put32(at, 0);   // no compression
  Put32(at, image_size);
  Put32(at, kPixelsPerMetre);
  Put32(at, kPixelsPerMetre);
  Put32(at, 0);  // colours used
  Put32(at, 0);  // important colours
  WriteBytes(headers, sizeof headers, out);

  // The row layout already matches the file's; the padding is written from a
  // zeroed buffer rather than trusting whatever the picture holds there.
  const size_t used = size_t(image.width()) * 3;
  const uint8_t padding[3] = {0, 0, 0};
  for (int y = image.height() - 1; y >= 0; --y) {
    WriteBytes(image.row(y), used, out);
    if (stride != used) WriteBytes(padding, stride - used, out);
  }
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) FailWrite();
}

}  // namespace orvantis
