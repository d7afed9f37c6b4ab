#pragma once

#include <cstdint>

#include "base/bitmap24.h"
#include "picture/background_writer.h"

namespace orvantis {

// Joins the tiles of a grid drawn in rows of tiles, top to bottom, into the
// picture, holding only the rows one row of tiles covers. When the next row
// of tiles starts, the rows above it can no longer change and go to the
// writer. Rows no tile covers stay white.
class TileBands {
 public:
  // A picture of `width` x `height` whose rows of tiles each cover at most
  // `band_height` rows.
  TileBands(BackgroundWriter& writer, int width, int height, int band_height);

  // A row of tiles starts at picture row `top` (not above the last one):
  // the rows above it are handed on.
  void StartRowAt(int64_t top);
  // Copies the page area of a drawn view (the tile less its kViewInset
  // frame) to picture position (x, y). Parts outside the current band or
  // the picture are left out.
  void Put(const Bitmap24& tile, int64_t x, int64_t y);
  // Hands on every row not yet handed on.
  void FinishAll() { StartRowAt(height_); }

 private:
  void FillWhite(Bitmap24& band, int first_row);

  BackgroundWriter& writer_;
  int width_;
  int height_;
  Bitmap24 band_;    // picture rows top_ to top_ + band_.height() - 1
  int64_t top_ = 0;  // the first row not yet handed on
};

}  // namespace orvantis
