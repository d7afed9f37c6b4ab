/*
 * Cuts each band down to a rectangle, placing it by a running row count, so bands must arrive in
 * order from the top.
 */
#include "picture/cropped_sink.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/texts.h"

namespace orvantis {

void CroppedSink::Begin(int width, int height) {
  if (part_.x < 0 || part_.y < 0 || part_.width <= 0 || part_.height <= 0 ||
      int64_t(part_.x) + part_.width > width || int64_t(part_.y) + part_.height > height) {
    throw Error(texts::kBadPictureSize);
  }
  inner_.Begin(part_.width, part_.height);
}

void CroppedSink::WriteRows(const Bitmap24& band, int count) {
  // With part_.y 100, part_.height 50 and 64 rows arriving at next_row_ 64, first is 100 and end
  // 128: 28 rows are copied, starting at the band's row 36.
  const int first = std::max(next_row_, part_.y);
  const int end = std::min(next_row_ + count, part_.y + part_.height);
  if (first < end) {
    if (rows_.width() != part_.width || rows_.height() < end - first) {
      rows_ = Bitmap24(part_.width, std::max(end - first, band.height()));
    }
    for (int y = first; y < end; ++y) {
      std::memcpy(rows_.row(y - first), band.row(y - next_row_) + size_t(part_.x) * 3,
                  size_t(part_.width) * 3);
    }
    inner_.WriteRows(rows_, end - first);
  }
  next_row_ += count;
}

}  // namespace orvantis
