#include "compare/row_alignment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvantis {

namespace {

// Cells are at least this many pixels wide, so that a cell's mean smooths
// out the noise of a lossy encoding, and at most kMaxCells make a row.
constexpr int kMinCellWidth = 8;
constexpr int kMaxCells = 32;
// Brightness levels (of 255) a cell's mean may differ by in rows that look
// alike. A JPEG at quality 90 moves the mean of a cell by one or two.
constexpr int kCellTolerance = 12;

uint64_t HashBytes(const uint8_t* bytes, size_t size) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = size * kMultiplier;
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  for (; at < size; ++at) {
    hash = (hash ^ bytes[at]) * kMultiplier;
    hash ^= hash >> 29;
  }
  return hash;
}

// Appends a run, joining it to the last one when it continues it.
void Append(std::vector<RowRun>& runs, RowRun run) {
  if (run.count <= 0) return;
  if (!runs.empty() && runs.back().kind == run.kind) {
    runs.back().count += run.count;
    return;
  }
  runs.push_back(run);
}

// The rows between two matched runs: those removed and those inserted,
// starting at (before_row, after_row). Paired first, then the excess.
void AppendGap(std::vector<RowRun>& runs, int before_row, int after_row, int removed,
               int inserted) {
  const int paired = std::min(removed, inserted);
  Append(runs, {RowRun::kReplaced, before_row, after_row, paired});
  Append(runs, {RowRun::kRemoved, before_row + paired, after_row + paired, removed - paired});
  Append(runs, {RowRun::kInserted, before_row + paired, after_row + paired, inserted - paired});
}

// One step of the edit script found by the search, in picture rows.
struct Step {
  bool matched;
  bool inserted;  // else removed, when not matched
  int before_row;
  int after_row;
  int count;
};

// The shortest edit script between before rows [b0, b0 + n) and after rows
// [a0, a0 + m), by the greedy search over diagonals that keeps, for each
// number of edits d, the furthest point reached on each diagonal. Returns
// false when it needs more than `max_edits`.
bool ShortestScript(const RowSignatures& before, const RowSignatures& after, int b0, int a0, int n,
                    int m, int max_edits, std::vector<Step>& steps) {
  const int limit = std::min(n + m, max_edits);
  const int offset = limit + 1;
  std::vector<int> furthest(size_t(2 * limit + 3), 0);
  // The furthest x of every diagonal -d..d after each d: (d + 1)^2 values in all.
  std::vector<int> trace;
  int found = -1;
  for (int d = 0; d <= limit && found < 0; ++d) {
    for (int k = -d; k <= d; k += 2) {
      int x;
      if (k == -d ||
          (k != d && furthest[size_t(offset + k - 1)] < furthest[size_t(offset + k + 1)])) {
        x = furthest[size_t(offset + k + 1)];
      } else {
        x = furthest[size_t(offset + k - 1)] + 1;
      }
      int y = x - k;
      while (x < n && y < m && before.Alike(b0 + x, after, a0 + y)) {
        ++x;
        ++y;
      }
      furthest[size_t(offset + k)] = x;
      if (x >= n && y >= m) found = d;
    }
    trace.insert(trace.end(), furthest.begin() + (offset - d), furthest.begin() + (offset + d + 1));
  }
  if (found < 0) return false;

  // Back from the end: each d's point came from one on a neighbouring
  // diagonal at d - 1, then slid along its own diagonal over alike rows.
  std::vector<Step> backwards;
  int x = n;
  int y = m;
  for (int d = found; d > 0; --d) {
    const int* previous = trace.data() + size_t(d - 1) * size_t(d - 1) + size_t(d - 1);
    const int k = x - y;
    const bool down = k == -d || (k != d && previous[k - 1] < previous[k + 1]);
    const int previous_k = down ? k + 1 : k - 1;
    const int previous_x = previous[previous_k];
    const int previous_y = previous_x - previous_k;
    const int slide_x = down ? previous_x : previous_x + 1;
    if (x > slide_x)
      backwards.push_back({true, false, b0 + slide_x, a0 + slide_x - k, x - slide_x});
    backwards.push_back({false, down, b0 + previous_x, a0 + previous_y, 1});
    x = previous_x;
    y = previous_y;
  }
  if (x > 0) backwards.push_back({true, false, b0, a0, x});
  steps.assign(backwards.rbegin(), backwards.rend());
  return true;
}

}  // namespace

RowSignatures::RowSignatures(int width)
    : width_(width), cells_(std::clamp(width / kMinCellWidth, 1, kMaxCells)) {
  for (int cell = 0; cell <= cells_; ++cell) {
    cell_starts_.push_back(int(int64_t(cell) * width / cells_));
  }
}

void RowSignatures::Add(const uint8_t* rgb, const uint8_t* cells_rgb) {
  for (int cell = 0; cell < cells_; ++cell) {
    const int start = cell_starts_[size_t(cell)];
    const int end = cell_starts_[size_t(cell) + 1];
    uint32_t sum = 0;
    for (const uint8_t* pixel = cells_rgb + 3 * start; pixel < cells_rgb + 3 * end; pixel += 3) {
      // Brightness in 1/256 steps, with the weights of the JPEG colour
      // transform, so that its colour noise hardly moves it.
      sum += 77u * pixel[0] + 150u * pixel[1] + 29u * pixel[2];
    }
    const uint32_t count = uint32_t(end - start) * 256;
    means_.push_back(uint8_t((sum + count / 2) / count));
  }
  hashes_.push_back(HashBytes(rgb, size_t(width_) * 3));
}

bool RowSignatures::Alike(int y, const RowSignatures& other, int other_y) const {
  const uint8_t* mine = row(y);
  const uint8_t* theirs = other.row(other_y);
  for (int cell = 0; cell < cells_; ++cell) {
    if (std::abs(int(mine[cell]) - int(theirs[cell])) > kCellTolerance) return false;
  }
  return true;
}

std::vector<RowRun> AlignRows(const RowSignatures& before, const RowSignatures& after,
                              int max_edits) {
  const int n = before.rows();
  const int m = after.rows();
  // The common top and bottom first: most changes touch a small part of a page.
  int top = 0;
  while (top < n && top < m && before.Alike(top, after, top)) ++top;
  int bottom = 0;
  while (bottom < n - top && bottom < m - top &&
         before.Alike(n - 1 - bottom, after, m - 1 - bottom)) {
    ++bottom;
  }
  const int middle_n = n - top - bottom;
  const int middle_m = m - top - bottom;

  std::vector<Step> steps;
  if (!ShortestScript(before, after, top, top, middle_n, middle_m, max_edits, steps)) {
    // Too different to align: the rows are paired in order.
    steps.clear();
    if (middle_n > 0) steps.push_back({false, false, top, top, middle_n});
    if (middle_m > 0) steps.push_back({false, true, top + middle_n, top, middle_m});
  }

  std::vector<RowRun> runs;
  Append(runs, {RowRun::kMatched, 0, 0, top});
  int before_row = top;
  int after_row = top;
  int removed = 0;
  int inserted = 0;
  for (const Step& step : steps) {
    if (step.matched) {
      AppendGap(runs, before_row - removed, after_row - inserted, removed, inserted);
      removed = inserted = 0;
      Append(runs, {RowRun::kMatched, before_row, after_row, step.count});
      before_row += step.count;
      after_row += step.count;
    } else if (step.inserted) {
      inserted += step.count;
      after_row += step.count;
    } else {
      removed += step.count;
      before_row += step.count;
    }
  }
  AppendGap(runs, before_row - removed, after_row - inserted, removed, inserted);
  Append(runs, {RowRun::kMatched, before_row, after_row, bottom});
  return runs;
}

}  // namespace orvantis
