// The alignment of AFTER's rows to BEFORE's: the fewest rows inserted and
// removed, a removal next to an insertion paired as rows replaced, and a
// bounded search that gives up on pictures too different to align.
#include "compare/row_alignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvantis {
namespace {

constexpr int kWidth = 64;

// Rows made from ids below 256: the id's bits, dark or light, in the row's
// eight cells, so rows of two ids differ in some cell by far more than
// the tolerance.
RowSignatures Rows(const std::vector<int>& ids) {
  RowSignatures rows(kWidth);
  std::vector<uint8_t> rgb(kWidth * 3);
  for (int id : ids) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t level = ((id >> (x / 8)) & 1) != 0 ? 220 : 20;
      for (int c = 0; c < 3; ++c) rgb[size_t(x) * 3 + size_t(c)] = level;
    }
    rows.Add(rgb.data());
  }
  return rows;
}

std::vector<int> Range(int first, int end) {
  std::vector<int> ids;
  for (int id = first; id < end; ++id) ids.push_back(id);
  return ids;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> ids;
  for (const auto& part : parts) ids.insert(ids.end(), part.begin(), part.end());
  return ids;
}

TEST(AlignRows, FindsTheFewestEdits) {
  using R = RowRun;
  struct Case {
    const char* name;
    std::vector<int> before;
    std::vector<int> after;
    std::vector<RowRun> runs;
    int max_edits = kMaxAlignmentEdits;
  };
  const std::vector<Case> cases = {
      {"same", Range(0, 10), Range(0, 10), {{R::kMatched, 0, 0, 10}}},
      {"inserted",
       Range(0, 10),
       Join({Range(0, 5), {100, 101}, Range(5, 10)}),
       {{R::kMatched, 0, 0, 5}, {R::kInserted, 5, 5, 2}, {R::kMatched, 5, 7, 5}}},
      {"removed",
       Join({Range(0, 5), {100, 101}, Range(5, 10)}),
       Range(0, 10),
       {{R::kMatched, 0, 0, 5}, {R::kRemoved, 5, 5, 2}, {R::kMatched, 7, 5, 5}}},
      {"replaced",
       Range(0, 10),
       Join({Range(0, 5), {100, 101}, Range(7, 10)}),
       {{R::kMatched, 0, 0, 5}, {R::kReplaced, 5, 5, 2}, {R::kMatched, 7, 7, 3}}},
      {"replaced by more",
       Range(0, 10),
       Join({Range(0, 5), {100, 101, 102}, Range(7, 10)}),
       {{R::kMatched, 0, 0, 5},
        {R::kReplaced, 5, 5, 2},
        {R::kInserted, 7, 7, 1},
        {R::kMatched, 7, 8, 3}}},
      {"at the top and bottom",
       Range(1, 9),
       Join({{100}, Range(1, 9), {101}}),
       {{R::kInserted, 0, 0, 1}, {R::kMatched, 0, 1, 8}, {R::kInserted, 8, 9, 1}}},
      {"moved down",
       Join({Range(0, 3), Range(3, 20)}),
       Join({Range(3, 20), Range(0, 3)}),
       {{R::kRemoved, 0, 0, 3}, {R::kMatched, 3, 0, 17}, {R::kInserted, 20, 17, 3}}},
      {"empty before", {}, Range(0, 4), {{R::kInserted, 0, 0, 4}}},
      // More edits than allowed: the middle is paired in order.
      {"too different",
       Range(0, 10),
       Join({{0}, Range(20, 32), {9}}),
       {{R::kMatched, 0, 0, 1},
        {R::kReplaced, 1, 1, 8},
        {R::kInserted, 9, 9, 4},
        {R::kMatched, 9, 13, 1}},
       5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<RowRun> runs = AlignRows(Rows(test.before), Rows(test.after), test.max_edits);
    ASSERT_EQ(runs.size(), test.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(runs[i].kind, test.runs[i].kind);
      EXPECT_EQ(runs[i].before_row, test.runs[i].before_row);
      EXPECT_EQ(runs[i].after_row, test.runs[i].after_row);
      EXPECT_EQ(runs[i].count, test.runs[i].count);
    }
  }
}

TEST(RowSignatures, RowsAlikeDespiteNoiseButNotDespiteContent) {
  RowSignatures rows(kWidth);
  std::vector<uint8_t> rgb(kWidth * 3, 200);
  rows.Add(rgb.data());
  // Noise of a few levels on every pixel.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(200 + (i % 7) - 3);
  rows.Add(rgb.data());
  // A dark mark eight pixels wide: one cell darker by far.
  for (size_t i = 0; i < 8 * 3; ++i) rgb[i] = 20;
  rows.Add(rgb.data());
  EXPECT_TRUE(rows.Alike(0, rows, 1));
  EXPECT_FALSE(rows.Same(0, rows, 1));
  EXPECT_FALSE(rows.Alike(0, rows, 2));
  EXPECT_TRUE(rows.Same(2, rows, 2));
}

}  // namespace
}  // namespace orvantis
