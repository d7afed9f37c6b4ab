#include "picture/picture_sink.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/error.h"
#include "base/memory_budget.h"
#include "base/texts.h"

namespace orvantis {

void PictureSink::Begin(int width, int height) {
  // The whole picture is held here; the system would grant it and end the
  // program later, so it is checked first.
  if (width > 0 && height > 0) {
    CheckMemoryFor(uint64_t(Bitmap24::StrideFor(width)) * uint64_t(height));
  }
  picture_.emplace(width, height);
  next_row_ = 0;
}

void PictureSink::WriteRows(const Bitmap24& band, int count) {
  count = std::min(count, picture_->height() - next_row_);
  for (int i = 0; i < count; ++i) {
    // Pixels only: the picture's padding stays zero.
    std::memcpy(picture_->row(next_row_ + i), band.row(i), size_t(picture_->width()) * 3);
  }
  next_row_ += count;
}

Bitmap24 PictureSink::Take() {
  if (!picture_) throw Error(texts::kBadPictureSize);
  Bitmap24 picture = std::move(*picture_);
  picture_.reset();
  return picture;
}

}  // namespace orvantis
