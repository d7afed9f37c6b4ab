/*
 * Turns one measurement of a page into a plan of scroll steps, end positions and tile limits, with
 * sums widened to 64 bits where they could overflow int.
 */
#include "capture/capture_grid.h"

#include <algorithm>
#include <climits>

#include "base/error.h"
#include "base/texts.h"

namespace orvantis {

int Advance(int position, int step) {
  return int(std::min<int64_t>(int64_t(position) + step, INT_MAX));
}

int PictureSide(int css, int scale) {
  const int64_t device = DevicePixels(css, scale);
  if (device > INT_MAX) throw Error(texts::kPictureTooLargeForMemory);
  return int(device);
}

ScrollPosition StepFor(const PageMetrics& m, int overlap) {
  return {m.visible_width - m.scrollbar_width - overlap,
          m.visible_height - m.scrollbar_width - overlap};
}

ScrollPosition LastScrollPosition(const PageMetrics& m) {
  const int content_width = m.visible_width - m.scrollbar_width;
  // With 1000 by 800 visible, a 15 pixel bar and a scroll width of 1200, the last left is 215 and
  // the content height 785.
  const int horizontal_bar = m.scroll_width > content_width ? m.scrollbar_width : 0;
  const int content_height = m.visible_height - horizontal_bar;
  return {std::max(0, m.scroll_width - content_width),
          std::max(0, m.scroll_height - content_height)};
}

CaptureGrid PlanGrid(const PageMetrics& m) {
  CaptureGrid grid;
  const ScrollPosition step = StepFor(m, kTileOverlap);
  // Must come before the CeilDiv calls below, which need a divisor above zero.
  if (step.left < 1 || step.top < 1) throw Error(texts::kViewTooSmall);
  grid.step_x = step.left;
  grid.step_y = step.top;
  const ScrollPosition last = LastScrollPosition(m);
  grid.max_left = last.left;
  grid.max_top = last.top;
  // Rounded up with two tiles to spare: width 2000 at step 961 gives 5.
  grid.column_limit = CeilDiv(m.scroll_width, grid.step_x) + 2;
  grid.row_limit = CeilDiv(m.scroll_height, grid.step_y) + 2;
  return grid;
}

}  // namespace orvantis
