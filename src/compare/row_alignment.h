#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvantis {

// A small summary of each row of a picture, enough to tell which rows of
// two pictures show the same thing even when one of them went through a
// lossy encoding: the row is cut into cells across its width and each cell
// keeps its mean brightness. A whole page's summaries are a few dozen bytes
// a row.
class RowSignatures {
 public:
  // The cells for rows `width` pixels wide (the width both pictures share).
  explicit RowSignatures(int width);

  int width() const { return width_; }
  int cells() const { return cells_; }
  int rows() const { return int(hashes_.size()); }
  const uint8_t* row(int y) const { return means_.data() + size_t(y) * size_t(cells_); }
  uint64_t hash(int y) const { return hashes_[size_t(y)]; }

  // Adds the next row: `rgb` is red, green, blue, at least width() pixels.
  void Add(const uint8_t* rgb) { Add(rgb, rgb); }
  // Adds the next row whose cells are taken from `cells_rgb` (the row with
  // the pixels that are not compared blanked, so they do not keep rows from
  // looking alike) and its hash from `rgb`, the row itself.
  void Add(const uint8_t* rgb, const uint8_t* cells_rgb);

  // Whether row `y` here and row `other_y` of `other` (of the same width)
  // look alike: every cell within a few levels of brightness. Rows whose
  // pixels are the same always do.
  bool Alike(int y, const RowSignatures& other, int other_y) const;

  // Whether the rows' pixels are the same (their hashes are).
  bool Same(int y, const RowSignatures& other, int other_y) const {
    return hash(y) == other.hash(other_y);
  }

 private:
  int width_;
  int cells_;
  std::vector<int> cell_starts_;  // cells_ + 1 columns
  std::vector<uint8_t> means_;
  std::vector<uint64_t> hashes_;
};

// A stretch of the alignment of the rows of AFTER to those of BEFORE.
struct RowRun {
  enum Kind {
    kMatched,   // the rows look alike: before_row + i shows after_row + i
    kReplaced,  // rows at the same place whose content differs: compared pixel by pixel too
    kInserted,  // rows of AFTER only, placed before BEFORE's row before_row
    kRemoved,   // rows of BEFORE only, placed before AFTER's row after_row
  };
  Kind kind;
  int before_row;
  int after_row;
  int count;
  bool operator==(const RowRun&) const = default;
};

// The most edits the alignment looks for: a longer script of inserted and
// removed rows (after the common top and bottom are set aside) is given up,
// and the rest paired row by row. It bounds the memory at about
// 4 * kMaxAlignmentEdits^2 bytes.
inline constexpr int kMaxAlignmentEdits = 4000;

// Aligns AFTER's rows to BEFORE's with the fewest inserted and removed rows
// (a shortest edit script over Alike rows). A removed stretch directly
// followed by an inserted one is paired row by row as kReplaced, the longer
// one's excess staying inserted or removed. The runs cover both pictures'
// rows in order, with no empty run and no two neighbours of one kind.
std::vector<RowRun> AlignRows(const RowSignatures& before, const RowSignatures& after,
                              int max_edits = kMaxAlignmentEdits);

}  // namespace orvantis
