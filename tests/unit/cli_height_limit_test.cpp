// --max-height: the capture takes only the top of a long page.
#include "command/capture/cli_height_limit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "capture/page_capture.h"
#include "fake_engine.h"

namespace orvantis::testing {
namespace {

TEST(HeightLimitedEngineTest, CapturesTheTopOfTheLongPageOnly) {
  struct Case {
    int limit;
    int scale;
    int expected_height;  // device pixels
  };
  // 1234 needs several views of 500, and 300 is less than one. At scale 2 the limit still counts
  // page pixels, so 1234 gives 2468 device pixels. 9000 lies beyond the page, whose own 5000 then
  // counts.
  for (const Case& c :
       {Case{1234, 1, 1234}, Case{300, 1, 300}, Case{1234, 2, 2468}, Case{9000, 1, 5000}}) {
    FakeEngine::Options page;
    page.page_width = 700;
    page.page_height = 5000;
    page.view_width = 700;
    page.view_height = 500;
    page.device_scale = c.scale;
    FakeEngine engine(page);
    HeightLimitedEngine limited(engine, c.limit);
    const Bitmap24 picture = CapturePage(limited);
    // A wrong size ends the test here, before the loops below read pixels that may not exist.
    ASSERT_EQ(picture.width(), 700 * c.scale);
    ASSERT_EQ(picture.height(), c.expected_height) << "limit " << c.limit;
    // Samples the edges and the middle. At scale 1 and limit 1234 these are rows 0, 617 and 1233
    // and columns 0, 350 and 699.
    for (int y : {0, c.expected_height / 2, c.expected_height - 1}) {
      for (int x : {0, 350 * c.scale, 700 * c.scale - 1}) {
        EXPECT_EQ(PixelAt(picture, x, y), ColourAt(x, y)) << x << ", " << y;
      }
    }
    // Stepping stopped near the limit rather than going down the whole page.
    for (const ScrollPosition& at : engine.draws()) {
      // No draw may start at or below the limit. With a limit of 300 the bound is 500, the height
      // of one view.
      EXPECT_LT(at.top, std::max(c.limit, 500)) << "limit " << c.limit;
    }
  }
}

TEST(HeightLimitedEngineTest, AboveTheLimitCapturesAsTheEngineItselfDoes) {
  FakeEngine::Options page;
  // The page is wider than the view and has a scroll area of its own, so the comparison covers
  // more than plain vertical steps.
  page.page_width = 900;
  page.page_height = 2600;
  page.view_width = 700;
  page.view_height = 500;
  page.scrollbar_width = 15;
  page.scroll_areas = {ScrollArea{700 * 450, 3000, 400}};
  page.unrolled_height = 3000;
  // Each capture gets its own engine, built from the same page, so that the two call records stay
  // apart.
  FakeEngine direct(page);
  const Bitmap24 expected = CapturePage(direct);
  FakeEngine underneath(page);
  HeightLimitedEngine limited(underneath, 100000);
  const Bitmap24 picture = CapturePage(limited);
  // Every preparation and drawing call reaches the engine, in the same order.
  EXPECT_EQ(underneath.calls(), direct.calls());
  ASSERT_EQ(picture.width(), expected.width());
  ASSERT_EQ(picture.height(), expected.height());
  for (int y = 0; y < picture.height(); ++y) {
    // Compares three bytes for each pixel, row by row, so that bytes a row may have after its last
    // pixel do not count.
    ASSERT_EQ(0, std::memcmp(picture.row(y), expected.row(y), size_t(picture.width()) * 3))
        << "row " << y;
  }
}

}  // namespace
}  // namespace orvantis::testing
