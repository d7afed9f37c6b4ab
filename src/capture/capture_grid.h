#pragma once

#include <cstdint>

#include "browser/capture_engine.h"

namespace orvantis {

// The arithmetic of stepping through a page and of its picture's size,
// shared by the settle pass and the drawing, so both reach the same last
// position and every size is converted to device pixels the same way.

// Successive tiles overlap by the scroll bar width plus this much, so a
// scroll bar or a fixed edge never ends up in the picture between tiles.
inline constexpr int kTileOverlap = 24;

// a / b rounded up, for a >= 0 and b > 0.
inline int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The position one step further along an axis, kept within int.
int Advance(int position, int step);

// `css` CSS pixels in device pixels at `scale`, exactly.
inline int64_t DevicePixels(int css, int scale) { return int64_t(css) * scale; }

// A side of the picture: `css` CSS pixels in device pixels at `scale`.
// Throws Error (the picture does not fit in memory) beyond INT_MAX.
int PictureSide(int css, int scale);

// How far a step goes: the visible size less the scroll bar's width and
// `overlap`. May be below 1 on a view that small.
ScrollPosition StepFor(const PageMetrics& m, int overlap);

// The last scroll position a page measured as `m` allows. A classic (not
// overlaid) vertical scroll bar narrows the page area, so the last left is
// further right than the visible width suggests; a page wider than that
// area also has a horizontal bar of the same thickness. Guessing these too
// large costs one scroll that does not move; too small would leave the
// page's last columns or rows under a scroll bar.
ScrollPosition LastScrollPosition(const PageMetrics& m);

// The drawing's grid of a page measured as `m`.
struct CaptureGrid {
  int step_x = 0;
  int step_y = 0;
  // The last scroll positions, as measured before stepping.
  int max_left = 0;
  int max_top = 0;
  // Bounds on the tiles per row and column, so a page that grows while it is
  // scrolled cannot keep the capture going.
  int64_t column_limit = 0;
  int64_t row_limit = 0;

  // The tiles a page that keeps its size takes.
  int64_t PlannedTiles() const {
    return (CeilDiv(max_left, step_x) + 1) * (CeilDiv(max_top, step_y) + 1);
  }
};

// Throws Error when the view is too small to step (kTileOverlap and the
// scroll bar take all of it).
CaptureGrid PlanGrid(const PageMetrics& m);

}  // namespace orvantis
