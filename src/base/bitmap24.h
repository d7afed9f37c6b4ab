#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvantis {

// A 24-bit picture in memory: pixels stored blue, green, red; rows top-down,
// each padded to a multiple of 4 bytes with zero bytes; white when created. Used for the
// page image and for the tiles drawn from the view. Its size is not limited
// by any toolkit surface, only by memory.
class Bitmap24 {
 public:
  // Throws Error with a Chinese text when width or height is not positive
  // or the pixels do not fit in memory.
  Bitmap24(int width, int height);
  Bitmap24(const Bitmap24&) = delete;
  Bitmap24& operator=(const Bitmap24&) = delete;
  Bitmap24(Bitmap24&&) noexcept = default;
  Bitmap24& operator=(Bitmap24&&) noexcept = default;

  int width() const { return width_; }
  int height() const { return height_; }
  size_t stride() const { return stride_; }
  uint8_t* row(int y) { return pixels_.get() + stride_ * size_t(y); }
  const uint8_t* row(int y) const { return pixels_.get() + stride_ * size_t(y); }

  // Copies a block of `width` x `height` pixels from `source` at
  // (source_x, source_y) to (dest_x, dest_y) in this picture. The block is
  // clipped to both pictures; parts outside either are left alone.
  void CopyBlock(const Bitmap24& source, int source_x, int source_y, int dest_x, int dest_y,
                 int width, int height);

  static size_t StrideFor(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

 private:
  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
};

}  // namespace orvantis
