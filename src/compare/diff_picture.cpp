/*
 * Draws two kinds of PNG from rows handed over top to bottom, without holding a whole picture in
 * memory. AddRow converts a row from red, green, blue to the band's blue, green, red; a full band
 * goes to the sink and is then reused. DiffPicture also lays out its removal labels in advance and
 * sweeps through them as the rows pass, so rows cannot be skipped or reordered. Finish must follow
 * the last row, as it writes the rows still waiting in the band.
 */
#include "compare/diff_picture.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "picture/image_file.h"

namespace orvantis {

namespace {

// The most rows held at once: a picture of 150 rows is written as 64, 64 and 22.
constexpr int kBandRows = 64;
// The marks' red, the inserted rows' green, blue-green-red as Bitmap24 stores them.
constexpr uint8_t kRed[3] = {0, 0, 230};
constexpr uint8_t kGreen[3] = {0, 190, 0};

// Digits 0 to 9 and a minus sign, 3 x 5 dots, one row of dots a number
// with its lowest bit the rightmost dot.
constexpr uint8_t kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 7, 0, 0},
};
constexpr int kMinus = 10;
constexpr int kDot = 3;  // pixels per dot
constexpr int kGlyphWidth = 3 * kDot;
constexpr int kGlyphHeight = 5 * kDot;
constexpr int kGlyphGap = kDot;
constexpr int kLineRows = 2;
constexpr int kPadding = 3;

}  // namespace

// A removed mark as drawn: the line, and under it (above it at the very
// bottom) the number on a white box.
struct DiffPicture::Label {
  int line_top;
  int box_top;
  int box_left;
  int box_right;
  std::vector<int> glyphs;
  int top() const { return std::min(line_top, box_top); }
  int bottom() const {
    // The last row drawn, inclusive. With the line at 9 and the box at 12, the box is 21 rows high
    // and this gives 32.
    return std::max(line_top + kLineRows, box_top + kGlyphHeight + 2 * kPadding) - 1;
  }
};

DiffPicture::DiffPicture(const std::string& path, int width, int height,
                         std::vector<RemovedMark> marks, const std::string& thumbnail_path)
    : width_(width),
      height_(height),
      sink_(OpenImageFile(path, ImageFormat::kPng)),
      band_(width, std::min(height, kBandRows)),
      thumbnail_path_(thumbnail_path) {
  if (!thumbnail_path.empty()) thumbnail_.emplace(width, height);
  for (const RemovedMark& mark : marks) {
    Label label;
    // The two-row line straddles the boundary: after_row 10 gives rows 9 and 10. At the bottom of
    // 100 rows, 99 is clamped to 98 so that both rows fit. The inner max keeps the upper limit
    // from going below 0 in a picture one row high.
    label.line_top = std::clamp(mark.after_row - 1, 0, std::max(0, height - kLineRows));
    label.glyphs.push_back(kMinus);
    // Glyph indexes are the digits themselves, with the minus sign at 10, so a count of 12 becomes
    // 10, 1, 2.
    for (char digit : std::to_string(mark.count)) label.glyphs.push_back(digit - '0');
    const int box_height = kGlyphHeight + 2 * kPadding;
    label.box_top = label.line_top + kLineRows + 1;
    // Too close to the bottom, the box moves above the line. With height 100 and the line at 90,
    // it would need rows 93 to 113, so it starts at 68 and ends at 88.
    if (label.box_top + box_height > height)
      label.box_top = std::max(0, label.line_top - box_height - 1);
    label.box_left = 4;
    // Inclusive, and counts a gap after the last glyph too: three glyphs give 4 + 6 + 36 - 1 = 45.
    label.box_right =
        label.box_left + 2 * kPadding + int(label.glyphs.size()) * (kGlyphWidth + kGlyphGap) - 1;
    labels_.push_back(std::move(label));
  }
  // DrawMarks moves through the labels in one direction. The order of the marks is not enough,
  // since a box placed above its line starts earlier.
  std::sort(labels_.begin(), labels_.end(),
            [](const Label& a, const Label& b) { return a.top() < b.top(); });
  sink_->Begin(width, height);
}

DiffPicture::~DiffPicture() = default;

void DiffPicture::AddRow(const uint8_t* rgb, const uint8_t* changed, bool inserted,
                         const uint8_t* masked) {
  uint8_t* out = band_.row(band_rows_);
  for (int x = 0; x < width_; ++x, rgb += 3, out += 3) {
    // A mask wins over a change, and a change over an inserted row.
    if (masked != nullptr && masked[x]) {
      if (IsHatchStripe(x, next_row_)) {
        for (int c = 0; c < 3; ++c) out[c] = kHatchRgb[2 - c];
      } else {
        // Black, 0, becomes 255 - 63 = 192, while white stays 255.
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(255 - (255 - rgb[2 - c]) / 4);
      }
    } else if (changed != nullptr && changed[x]) {
      std::copy(kRed, kRed + 3, out);
    } else if (inserted) {
      // Two fifths of the pixel and three fifths green, so text in the row stays readable: the
      // green channel of a black pixel becomes 570 / 5 = 114.
      for (int c = 0; c < 3; ++c) out[c] = uint8_t((rgb[2 - c] * 2 + kGreen[c] * 3) / 5);
    } else {
      // Three quarters of the way to white.
      for (int c = 0; c < 3; ++c) out[c] = uint8_t(255 - (255 - rgb[2 - c]) / 4);
    }
  }
  // Drawn over the finished pixels, and before the thumbnail takes the row, so the marks show in
  // both.
  DrawMarks(band_.row(band_rows_), next_row_);
  if (thumbnail_) thumbnail_->AddRow(next_row_, band_.row(band_rows_), true);
  ++next_row_;
  if (++band_rows_ == band_.height()) Flush();
}

void DiffPicture::DrawMarks(uint8_t* bgr, int y) {
  // Takes up the labels that begin at this row; those whose last row has passed are dropped below,
  // so a row looks at just the labels that cross it.
  while (next_label_ < labels_.size() && labels_[next_label_].top() <= y) {
    active_.push_back(next_label_++);
  }
  std::erase_if(active_, [&](size_t index) { return labels_[index].bottom() < y; });
  for (size_t index : active_) {
    const Label& label = labels_[index];
    if (y >= label.line_top && y < label.line_top + kLineRows) {
      for (int x = 0; x < width_; ++x) std::copy(kRed, kRed + 3, bgr + 3 * x);
    }
    const int box_row = y - label.box_top;
    if (box_row < 0 || box_row >= kGlyphHeight + 2 * kPadding) continue;
    // The box is cut off at the right edge of a narrow picture.
    for (int x = label.box_left; x <= std::min(label.box_right, width_ - 1); ++x) {
      const int inner_x = x - label.box_left - kPadding;
      const int inner_y = box_row - kPadding;
      bool dot = false;
      // The left padding must be ruled out before dividing: -1 / 12 is 0 and would pass for the
      // first glyph. On the right, the index runs past the last glyph and the pixel stays white.
      if (inner_x >= 0 && inner_y >= 0 && inner_y < kGlyphHeight) {
        const size_t glyph = size_t(inner_x / (kGlyphWidth + kGlyphGap));
        const int glyph_x = inner_x % (kGlyphWidth + kGlyphGap);
        if (glyph < label.glyphs.size() && glyph_x < kGlyphWidth) {
          const uint8_t dots = kGlyphs[label.glyphs[glyph]][inner_y / kDot];
          // Bit 2 is the leftmost dot: glyph_x 0 to 2 shift by 2, and 6 to 8 by 0.
          dot = (dots >> (2 - glyph_x / kDot)) & 1;
        }
      }
      uint8_t* pixel = bgr + 3 * x;
      if (dot) {
        std::copy(kRed, kRed + 3, pixel);
      } else {
        std::fill(pixel, pixel + 3, uint8_t(255));
      }
    }
  }
}

void DiffPicture::Flush() {
  // The band may be partly filled at the end, or empty when the height is a multiple of the
  // band's; nothing is written then.
  if (band_rows_ > 0) sink_->WriteRows(band_, band_rows_);
  band_rows_ = 0;
}

ExcerptSizes DiffPicture::Finish() {
  Flush();
  // The diff picture is completed first, so trouble with the thumbnail cannot cost it.
  sink_->Finish();
  ExcerptSizes sizes;
  if (thumbnail_) {
    try {
      thumbnail_->Save(thumbnail_path_);
      sizes.thumbnail_width = thumbnail_->width();
      sizes.thumbnail_height = thumbnail_->height();
    } catch (const Error&) {
      // The diff picture is written; only its thumbnail is left out.
    }
  }
  return sizes;
}

SideBySidePicture::SideBySidePicture(const std::string& path, int before_width, int after_width,
                                     int rows)
    : before_width_(before_width),
      after_width_(after_width),
      sink_(OpenImageFile(path, ImageFormat::kPng)),
      band_(before_width + kGutter + after_width, std::min(rows, kBandRows)) {
  sink_->Begin(band_.width(), rows);
}

SideBySidePicture::~SideBySidePicture() = default;

namespace {

// Copies `width` pixels of red, green, blue to blue, green, red, or fills
// them with `rgb` when `row` is null.
void PutSide(uint8_t* bgr, const uint8_t* row, int width, const uint8_t* rgb) {
  for (int x = 0; x < width; ++x, bgr += 3) {
    // A null row does not advance: the same three bytes are read for the whole width.
    const uint8_t* in = row != nullptr ? row + 3 * x : rgb;
    bgr[0] = in[2];
    bgr[1] = in[1];
    bgr[2] = in[0];
  }
}

}  // namespace

void SideBySidePicture::AddRow(const uint8_t* before, const uint8_t* after) {
  uint8_t* out = band_.row(band_rows_);
  // The gap colour passed for a side is used just when that side's row is null, so a missing
  // BEFORE row shows the inserted colour.
  PutSide(out, before, before_width_, kInsertedGapRgb);
  PutSide(out + 3 * before_width_, nullptr, kGutter, kGutterRgb);
  PutSide(out + 3 * (before_width_ + kGutter), after, after_width_, kRemovedGapRgb);
  if (++band_rows_ == band_.height()) Flush();
}

void SideBySidePicture::Flush() {
  if (band_rows_ > 0) sink_->WriteRows(band_, band_rows_);
  band_rows_ = 0;
}

// Writes the last partial band before the sink is closed off; the other order would lose those
// rows.
void SideBySidePicture::Finish() {
  Flush();
  sink_->Finish();
}

}  // namespace orvantis
