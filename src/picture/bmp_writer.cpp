#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "picture/image_file.h"

namespace orvantis {

namespace {

constexpr uint32_t kHeadersSize = 14 + 40;
// 2835 pixels per metre is 72 dots per inch, the usual screen resolution.
constexpr uint32_t kPixelsPerMetre = 2835;
constexpr uint64_t kMiB = 1024 * 1024;

void Put16(uint8_t*& at, uint16_t value) {
  *at++ = uint8_t(value);
  *at++ = uint8_t(value >> 8);
}

void Put32(uint8_t*& at, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *at++ = uint8_t(value >> shift);
}

struct Headers {
  uint8_t bytes[kHeadersSize];
};

// Callers have checked the size, so the image size fits the 32-bit fields.
Headers MakeHeaders(int width, int height) {
  const uint32_t image_size = uint32_t(Bitmap24::StrideFor(width) * size_t(height));
  Headers headers;
  uint8_t* at = headers.bytes;
  // File header.
  *at++ = 'B';
  *at++ = 'M';
  Put32(at, kHeadersSize + image_size);
  Put16(at, 0);
  Put16(at, 0);
  Put32(at, kHeadersSize);
  // Information header; a positive height means the rows run bottom-up.
  Put32(at, 40);
  Put32(at, uint32_t(width));
  Put32(at, uint32_t(height));
  Put16(at, 1);   // planes
  Put16(at, 24);  // bits per pixel
  Put32(at, 0);   // no compression
  Put32(at, image_size);
  Put32(at, kPixelsPerMetre);
  Put32(at, kPixelsPerMetre);
  Put32(at, 0);  // colours used
  Put32(at, 0);  // important colours
  return headers;
}

[[noreturn]] void FailWrite(int error_number) {
  // stdio does not always set errno (a short write to a full pipe, say).
  throw Error(texts::kBmpWriteFailed + SystemReason(error_number != 0 ? error_number : EIO));
}

void WriteBytes(const uint8_t* bytes, size_t size, std::FILE* out) {
  errno = 0;
  if (std::fwrite(bytes, 1, size, out) != size) FailWrite(errno);
}

void WriteAt(int fd, const uint8_t* bytes, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t written = pwrite(fd, bytes, size, off_t(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) FailWrite(written < 0 ? errno : ENOSPC);
    bytes += written;
    size -= size_t(written);
    offset += uint64_t(written);
  }
}

std::string Megabytes(uint64_t bytes, bool round_up) {
  return std::to_string(round_up ? (bytes + kMiB - 1) / kMiB : bytes / kMiB);
}

[[noreturn]] void FailNoRoom(int fd, uint64_t needed) {
  struct statvfs disk;
  if (fstatvfs(fd, &disk) != 0) {
    throw Error(FormatText(texts::kDiskFull, {{"needed", Megabytes(needed, true)}}));
  }
  const uint64_t free_bytes = uint64_t(disk.f_bavail) * disk.f_frsize;
  throw Error(FormatText(texts::kDiskFullWithFree, {{"needed", Megabytes(needed, true)},
                                                    {"free", Megabytes(free_bytes, false)}}));
}

// Claims the disk space of the whole file at once, so a full disk is found
// before drawing starts rather than after minutes of it.
// (fallocate rather than posix_fallocate, which would write a byte into
// every block on a file system that cannot reserve.)
void Reserve(int fd, uint64_t size) {
  int result;
  do {
    result = fallocate(fd, 0, 0, off_t(size));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return;
  const int error_number = errno;
  if (error_number == ENOSPC) FailNoRoom(fd, size);
  if (error_number != EOPNOTSUPP && error_number != ENOSYS) FailWrite(error_number);
  // A file system that cannot reserve: compare with its free space instead.
  struct statvfs disk;
  if (fstatvfs(fd, &disk) == 0 && uint64_t(disk.f_bavail) * disk.f_frsize < size) {
    FailNoRoom(fd, size);
  }
}

// Writes each band straight to its place: the picture's top rows are the
// file's last ones.
class BmpSink final : public ImageSink {
 public:
  explicit BmpSink(std::FILE* out) : fd_(fileno(out)) {}

  void Begin(int width, int height) override {
    CheckImageSize(width, height, ImageFormat::kBmp);
    width_ = width;
    height_ = height;
    stride_ = Bitmap24::StrideFor(width);
    Reserve(fd_, kHeadersSize + uint64_t(stride_) * uint64_t(height));
    const Headers headers = MakeHeaders(width, height);
    WriteAt(fd_, headers.bytes, kHeadersSize, 0);
  }

  void WriteRows(const Bitmap24& band, int count) override {
    if (count <= 0) return;
    count = std::min(count, height_ - next_row_);
    // Zero-filled once; only the pixels are copied in, so the padding stays
    // zero whatever the band holds there.
    const size_t bytes = stride_ * size_t(count);
    if (file_rows_.size() < bytes) file_rows_.assign(bytes, 0);
    const size_t used = size_t(width_) * 3;
    for (int i = 0; i < count; ++i) {
      std::memcpy(&file_rows_[stride_ * size_t(count - 1 - i)], band.row(i), used);
    }
    // The band's last row is the lowest in the file.
    const uint64_t lowest_row = uint64_t(height_ - next_row_ - count);
    const uint64_t offset = kHeadersSize + lowest_row * stride_;
    WriteAt(fd_, file_rows_.data(), bytes, offset);
    // Starts putting the band on the disk now, so the sync when the file is
    // complete does not wait for gigabytes at once. A failure shows there.
    sync_file_range(fd_, off_t(offset), off_t(bytes), SYNC_FILE_RANGE_WRITE);
    next_row_ += count;
  }

  void Finish() override {
    if (next_row_ != height_) FailWrite(EIO);
  }

 private:
  int fd_;
  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  int next_row_ = 0;
  std::vector<uint8_t> file_rows_;
};

}  // namespace

std::unique_ptr<ImageSink> MakeBmpSink(std::FILE* out) { return std::make_unique<BmpSink>(out); }

void WriteBmp(const Bitmap24& image, std::FILE* out) {
  CheckImageSize(image.width(), image.height(), ImageFormat::kBmp);
  const Headers headers = MakeHeaders(image.width(), image.height());
  WriteBytes(headers.bytes, kHeadersSize, out);

  // The row layout already matches the file's; the padding is written from a
  // zeroed buffer rather than trusting whatever the picture holds there.
  const size_t stride = image.stride();
  const size_t used = size_t(image.width()) * 3;
  const uint8_t padding[3] = {0, 0, 0};
  for (int y = image.height() - 1; y >= 0; --y) {
    WriteBytes(image.row(y), used, out);
    if (stride != used) WriteBytes(padding, stride - used, out);
  }
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) FailWrite(errno);
}

}  // namespace orvantis
