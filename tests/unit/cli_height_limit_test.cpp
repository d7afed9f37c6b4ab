// --max-height: the capture takes only the top of a long page.
#include "app/cli_height_limit.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(picture.width(), 700 * c.scale);
    ASSERT_EQ(picture.height(), c.expected_height) << "limit " << c.limit;
    for (int y : {0, c.expected_height / 2, c.expected_height - 1}) {
      for (int x : {0, 350 * c.scale, 700 * c.scale - 1}) {
        EXPECT_EQ(PixelAt(picture, x, y), ColourAt(x, y)) << x << ", " << y;
      }
    }
    // Stepping stopped near the limit rather than going down the whole page.
    for (const ScrollPosition& at : engine.draws()) {
      EXPECT_LT(at.top, std::max(c.limit, 500)) << "limit " << c.limit;
    }
  }
}

}  // namespace
}  // namespace orvantis::testing
