#include "base/bitmap24.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/error.h"
#include "base/texts.h"

namespace orvantis {

namespace {}  // namespace

Bitmap24::Bitmap24(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw Error(texts::kBadPictureSize);
  }
  const size_t stride = StrideFor(width);
  // new[] cannot hand out more than PTRDIFF_MAX bytes; refuse before asking.
  if (stride > size_t(PTRDIFF_MAX) / size_t(height)) throw Error(texts::kPictureTooLargeForMemory);
  const size_t bytes = stride * size_t(height);

  pixels_.reset(new (std::nothrow) uint8_t[bytes]);
  if (!pixels_) throw Error(texts::kPictureTooLargeForMemory);
  width_ = width;
  height_ = height;
  stride_ = stride;

  std::memset(pixels_.get(), 0xFF, bytes);
  // Padding stays zero so a file written from the rows is deterministic.
  const size_t used = size_t(width) * 3;
  if (used != stride) {
    for (int y = 0; y < height; ++y) std::memset(row(y) + used, 0, stride - used);
  }
}

void Bitmap24::CopyBlock(const Bitmap24& source, int source_x, int source_y, int dest_x, int dest_y,
                         int width, int height) {
  // 64-bit arithmetic: callers pass page coordinates that may sit near INT_MAX.
  int64_t sx = source_x, sy = source_y, dx = dest_x, dy = dest_y;
  int64_t w = width, h = height;

  auto clip_start = [](int64_t& a, int64_t& b, int64_t& size) {
    const int64_t skip = std::max<int64_t>({0, -a, -b});
    a += skip;
    b += skip;
    size -= skip;
  };
  clip_start(sx, dx, w);
  clip_start(sy, dy, h);
  w = std::min({w, int64_t(source.width_) - sx, int64_t(width_) - dx});
  h = std::min({h, int64_t(source.height_) - sy, int64_t(height_) - dy});
  if (w <= 0 || h <= 0) return;

  const size_t bytes = size_t(w) * 3;
  auto copy_row = [&](int64_t i) {
    std::memmove(row(int(dy + i)) + size_t(dx) * 3, source.row(int(sy + i)) + size_t(sx) * 3,
                 bytes);
  };
  // Copying within one picture downwards must start at the bottom row, or
  // rows would be overwritten before they are read.
  if (&source == this && dy > sy) {
    for (int64_t i = h - 1; i >= 0; --i) copy_row(i);
  } else {
    for (int64_t i = 0; i < h; ++i) copy_row(i);
  }
}

}  // namespace orvantis
