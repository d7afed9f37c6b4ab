// The grid a capture steps through and the picture's size in device pixels.
#include "capture/capture_grid.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/error.h"

namespace orvantis {
namespace {

PageMetrics Metrics(int scroll_width, int scroll_height, int visible_width, int visible_height,
                    int scrollbar_width = 0) {
  PageMetrics m;
  m.scroll_width = scroll_width;
  m.scroll_height = scroll_height;
  m.visible_width = visible_width;
  m.visible_height = visible_height;
  m.scrollbar_width = scrollbar_width;
  return m;
}

TEST(CaptureGrid, StepsAndLastPositionFollowTheScrollBars) {
  struct Case {
    const char* name;
    PageMetrics metrics;
    ScrollPosition step;
    ScrollPosition last;
    int64_t planned_tiles;
  };
  const Case cases[] = {
      // Overlaid bars: the whole view less the overlap.
      {"overlaid bars", Metrics(1900, 3000, 1024, 700), {1000, 676}, {876, 2300}, 2 * 5},
      {"smaller than the view", Metrics(800, 600, 800, 600), {776, 576}, {0, 0}, 1},
      // A vertical bar only: the page fits beside it, so no horizontal bar
      // takes height from the view.
      {"classic vertical bar only", Metrics(485, 1000, 500, 400, 15), {461, 361}, {0, 600}, 3},
      // Wider than the area beside the vertical bar: a horizontal bar too.
      {"classic bars both ways", Metrics(1200, 1000, 500, 400, 15), {461, 361}, {715, 615}, 9},
      {"steps landing on the end", Metrics(1452, 1528, 500, 400), {476, 376}, {952, 1128}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StepFor(c.metrics, kTileOverlap), c.step);
    EXPECT_EQ(LastScrollPosition(c.metrics), c.last);
    const CaptureGrid grid = PlanGrid(c.metrics);
    EXPECT_EQ((ScrollPosition{grid.step_x, grid.step_y}), c.step);
    EXPECT_EQ((ScrollPosition{grid.max_left, grid.max_top}), c.last);
    EXPECT_EQ(grid.PlannedTiles(), c.planned_tiles);
    // A growing page is cut off a little past what was measured.
    EXPECT_EQ(grid.row_limit, CeilDiv(c.metrics.scroll_height, c.step.top) + 2);
  }
}

TEST(CaptureGrid, AViewTheOverlapFillsCannotBeStepped) {
  for (const PageMetrics& m :
       {Metrics(1000, 1000, 24, 600), Metrics(1000, 1000, 600, 39, 15), Metrics(0, 0, 0, 0)}) {
    EXPECT_THROW(PlanGrid(m), Error) << m.visible_width << " x " << m.visible_height;
  }
  EXPECT_NO_THROW(PlanGrid(Metrics(1000, 1000, 40, 40, 15)));  // steps of 1
}

TEST(CaptureGrid, PictureSidesAreDevicePixelsUpToIntMax) {
  struct Case {
    int css;
    int scale;
    int64_t device;  // -1: refused
  };
  const Case cases[] = {{1000, 1, 1000},          {1000, 2, 2000},
                        {INT_MAX, 1, INT_MAX},    {INT_MAX / 2, 2, INT_MAX - 1},
                        {INT_MAX / 2 + 1, 2, -1}, {INT_MAX, 3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.css) + " at " + std::to_string(c.scale));
    EXPECT_EQ(DevicePixels(c.css, c.scale), int64_t(c.css) * c.scale);
    if (c.device < 0) {
      EXPECT_THROW(PictureSide(c.css, c.scale), Error);
    } else {
      EXPECT_EQ(PictureSide(c.css, c.scale), c.device);
    }
  }
}

TEST(CaptureGrid, AdvanceStopsAtIntMax) {
  EXPECT_EQ(Advance(100, 476), 576);
  EXPECT_EQ(Advance(INT_MAX - 5, 476), INT_MAX);
  EXPECT_EQ(Advance(INT_MAX, 1), INT_MAX);
}

}  // namespace
}  // namespace orvantis
