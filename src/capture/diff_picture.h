#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bitmap24.h"
#include "capture/image_sink.h"

namespace orvantis {

// Where rows of BEFORE were removed: above AFTER's row `after_row` (the
// picture's height for the very bottom), `count` rows.
struct RemovedMark {
  int after_row;
  int count;
};

// The diff picture of a comparison, a PNG as large as AFTER, written row by
// row as the comparison reaches them: unchanged pixels faded, changed ones
// red, inserted rows tinted green, and a red line with the number of rows
// removed wherever rows of BEFORE were removed.
class DiffPicture {
 public:
  DiffPicture(const std::string& path, int width, int height, std::vector<RemovedMark> marks);
  ~DiffPicture();

  // The next row of AFTER (red, green, blue). `changed` holds one byte per
  // column, non-zero where the pixel changed, or is null for an inserted
  // row (and for an aligned row without a change, with `inserted` false).
  void AddRow(const uint8_t* rgb, const uint8_t* changed, bool inserted = false);
  // After the last row: the file is complete. Without it the file is not made.
  void Finish();

 private:
  struct Label;
  void DrawMarks(uint8_t* bgr, int y);
  void Flush();

  int width_;
  int height_;
  std::unique_ptr<ImageSink> sink_;
  Bitmap24 band_;
  int band_rows_ = 0;
  int next_row_ = 0;
  std::vector<Label> labels_;  // by top row
  size_t next_label_ = 0;
  std::vector<size_t> active_;
};

}  // namespace orvantis
