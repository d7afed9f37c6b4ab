#include "capture/tile_bands.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "browser/capture_engine.h"

namespace orvantis {

TileBands::TileBands(BackgroundWriter& writer, int width, int height, int band_height)
    : writer_(writer),
      width_(width),
      height_(height),
      band_(writer.TakeBuffer(width, std::clamp(band_height, 1, height))) {
  FillWhite(band_, 0);
}

void TileBands::FillWhite(Bitmap24& band, int first_row) {
  // Only the pixels: the padding of a band stays as created (zero).
  for (int y = first_row; y < band.height(); ++y)
    std::memset(band.row(y), 0xFF, size_t(width_) * 3);
}

void TileBands::StartRowAt(int64_t top) {
  top = std::min<int64_t>(top, height_);
  const int rows = band_.height();
  while (top_ < top) {
    // A jump further than the band hands on white rows in more than one go.
    const int done = int(std::min<int64_t>(top - top_, rows));
    if (top_ + done == height_) {
      writer_.Write(std::move(band_), done);  // the last band: nothing follows
      top_ = height_;
      return;
    }
    // The rows below `done` that tiles have already drawn move to the top of
    // the next band; the rest of it starts white.
    Bitmap24 next = writer_.TakeBuffer(width_, rows);
    if (done < rows)
      std::memcpy(next.row(0), band_.row(done), band_.stride() * size_t(rows - done));
    FillWhite(next, rows - done);
    writer_.Write(std::exchange(band_, std::move(next)), done);
    top_ += done;
  }
}

void TileBands::Put(const Bitmap24& tile, int64_t x, int64_t y) {
  // A page that grew while scrolled can report positions past the picture.
  if (x >= width_ || y >= height_ || top_ >= height_) return;
  const int64_t band_y = y - top_;
  if (band_y >= band_.height() || band_y + tile.height() <= 0) return;
  band_.CopyBlock(tile, kViewInset, kViewInset, int(x), int(band_y), tile.width() - 2 * kViewInset,
                  tile.height() - 2 * kViewInset);
}

}  // namespace orvantis
