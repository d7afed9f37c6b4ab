#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bitmap24.h"
#include "compare/picture_excerpts.h"
#include "picture/image_sink.h"

namespace orvantis {

// Where rows of BEFORE were removed: above AFTER's row `after_row` (the
// picture's height for the very bottom), `count` rows.
struct RemovedMark {
  int after_row;
  int count;
};

// The diff picture of a comparison, a PNG as large as AFTER, written row by
// row as the comparison reaches them: unchanged pixels faded, changed ones
// red, inserted rows tinted green, masked pixels (not compared) hatched
// with diagonal stripes, and a red line with the number of rows removed
// wherever rows of BEFORE were removed.
class DiffPicture {
 public:
  // With a `thumbnail_path`, its thumbnail (picture_excerpts.h) is made
  // from the rows as they are drawn and written by Finish.
  DiffPicture(const std::string& path, int width, int height, std::vector<RemovedMark> marks,
              const std::string& thumbnail_path = {});
  ~DiffPicture();

  // The next row of AFTER (red, green, blue). `changed` holds one byte per
  // column, non-zero where the pixel changed, or is null for an inserted
  // row (and for an aligned row without a change, with `inserted` false).
  // `masked`, when given, holds one byte per column too, non-zero where the
  // pixel was masked: drawn hatched (IsHatchStripe) over its faded self.
  void AddRow(const uint8_t* rgb, const uint8_t* changed, bool inserted = false,
              const uint8_t* masked = nullptr);
  // Whether a masked pixel at (x, y) lies on a stripe of the hatching:
  // stripes kHatchStripe pixels wide every 2 * kHatchStripe, rising to the
  // right, coloured kHatchRgb.
  static constexpr int kHatchStripe = 4;
  static constexpr uint8_t kHatchRgb[3] = {120, 120, 200};
  static bool IsHatchStripe(int x, int y) { return (x + y) / kHatchStripe % 2 == 0; }
  // After the last row: the file is complete. Without it the file is not made.
  // Returns the thumbnail's size (0 × 0 without one or when it could not be
  // written: a thumbnail's failure is left out, not the diff picture's).
  ExcerptSizes Finish();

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
  std::string thumbnail_path_;
  std::optional<ThumbnailMaker> thumbnail_;
};

// BEFORE and AFTER side by side in one PNG, written row by row as the
// comparison goes down its aligned rows: BEFORE on the left, a grey gutter,
// AFTER on the right. Rows of AFTER inserted face a pale green gap on the
// left, rows of BEFORE removed a pale red gap on the right, so that what
// shows the same thing stays level.
class SideBySidePicture {
 public:
  // The gutter between the sides, in pixels, and the colours (red, green,
  // blue) of the gutter and the gaps.
  static constexpr int kGutter = 8;
  static constexpr uint8_t kGutterRgb[3] = {128, 128, 128};
  static constexpr uint8_t kInsertedGapRgb[3] = {210, 240, 210};
  static constexpr uint8_t kRemovedGapRgb[3] = {245, 212, 212};

  // For pictures `before_width` and `after_width` wide and `rows` aligned
  // rows (the pairs, plus the rows inserted and removed).
  SideBySidePicture(const std::string& path, int before_width, int after_width, int rows);
  ~SideBySidePicture();

  // The next aligned row: a row of each side (red, green, blue), either
  // null for a gap: `before` for a row inserted, `after` for one removed.
  void AddRow(const uint8_t* before, const uint8_t* after);
  // After the last row: the file is complete. Without it the file is not made.
  void Finish();

 private:
  void Flush();

  int before_width_;
  int after_width_;
  std::unique_ptr<ImageSink> sink_;
  Bitmap24 band_;
  int band_rows_ = 0;
};

}  // namespace orvantis
