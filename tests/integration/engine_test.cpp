// The measurement layer of the WebKit engine against pages of known size,
// in standards mode (the root element scrolls) and quirks mode (the body
// scrolls).
#include <gtest/gtest.h>

#include "integration/band_page.h"
#include "integration/gui_harness.h"

namespace orvantis::testing {
namespace {

class EngineMeasurement : public ::testing::TestWithParam<bool> {};

TEST_P(EngineMeasurement, AgreesWithThePageBeforeAndAfterScrolling) {
  TempDir config;
  TempDir pages;
  RunningForm form(config.path());
  form->ApplySimulatedWidth(1024, "1024");
  ASSERT_TRUE(RunUntil([&] { return form->engine().widget().get_allocated_width() == 1016; }));

  BandPage page;
  page.width = 3000;
  page.height = 5000;
  page.standards = GetParam();
  WriteBytes(pages.File("page.html"), BandPageHtml(page));
  ASSERT_TRUE(form.Load(FileUri(pages.File("page.html"))));
  ASSERT_EQ(form->engine().EvaluateScript("document.compatMode"),
            GetParam() ? "CSS1Compat" : "BackCompat");
  EXPECT_TRUE(form->engine().HasHtmlDocument());

  const int view_height = form->engine().widget().get_allocated_height();
  PageMetrics m = form->engine().Measure();
  EXPECT_EQ(m.scroll_width, 3000);
  EXPECT_EQ(m.scroll_height, 5000);
  EXPECT_EQ(m.visible_width, 1016);
  EXPECT_EQ(m.visible_height, view_height);
  EXPECT_EQ(m.scrollbar_width, 0);  // overlaid
  EXPECT_EQ(m.scroll_left, 0);
  EXPECT_EQ(m.scroll_top, 0);

  EXPECT_EQ(form->engine().ScrollTo(500, 1200), (ScrollPosition{500, 1200}));
  m = form->engine().Measure();
  EXPECT_EQ(m.scroll_left, 500);
  EXPECT_EQ(m.scroll_top, 1200);
  EXPECT_EQ(m.scroll_height, 5000);

  // Requests beyond the end stop at the last position.
  EXPECT_EQ(form->engine().ScrollTo(100000, 100000),
            (ScrollPosition{3000 - 1016, 5000 - view_height}));
}

INSTANTIATE_TEST_SUITE_P(StandardsAndQuirks, EngineMeasurement, ::testing::Bool());

TEST(EngineMeasurement, SmoothScrollingPagesReportTheFinalPosition) {
  TempDir config;
  TempDir pages;
  RunningForm form(config.path());
  WriteBytes(pages.File("smooth.html"),
             "<!DOCTYPE html><style>html{scroll-behavior:smooth}body{margin:0}</style>"
             "<div style='height:8000px'></div>");
  ASSERT_TRUE(form.Load(FileUri(pages.File("smooth.html"))));
  EXPECT_EQ(form->engine().ScrollTo(0, 3000), (ScrollPosition{0, 3000}));
  EXPECT_EQ(form->engine().Measure().scroll_top, 3000);
}

}  // namespace
}  // namespace orvantis::testing
