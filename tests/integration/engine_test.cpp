// The measurement layer of the WebKit engine against pages of known size,
// in standards mode (the root element scrolls) and quirks mode (the body
// scrolls).
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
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

// The capture's functions live in a script world of their own, installed in
// each new document: a page that replaces what they call, or that defines
// their names in its own world, changes nothing, and the next page gets them
// afresh.
TEST(EngineMeasurement, PagesNeitherReachNorKeepTheCaptureFunctions) {
  TempDir config;
  TempDir pages;
  RunningForm form(config.path());
  WriteBytes(pages.File("hostile.html"),
             "<!DOCTYPE html><style>body{margin:0}</style><div style='height:8000px'></div>"
             "<script>window.scrollTo = function () {};"
             "window.orvantisCapture = {call: function () { return {value: 7}; }};</script>");
  WriteBytes(pages.File("short.html"),
             "<!DOCTYPE html><style>body{margin:0}</style><div style='height:3000px'></div>");
  ASSERT_TRUE(form.Load(FileUri(pages.File("hostile.html"))));
  EXPECT_EQ(form->engine().ScrollTo(0, 2000), (ScrollPosition{0, 2000}));
  EXPECT_EQ(form->engine().Measure().scroll_height, 8000);
  ASSERT_TRUE(form.Load(FileUri(pages.File("short.html"))));
  EXPECT_EQ(form->engine().Measure().scroll_height, 3000);
  EXPECT_EQ(form->engine().ScrollTo(0, 100000).top, 3000 - form->engine().Measure().visible_height);
}

// --hide and --wait-for on the engine: selectors reach the page as given,
// quotes and commas included, and a condition counts by its truth as a page
// script's `if` would take it, whatever its value's type.
TEST(EngineMeasurement, HidesBySelectorsAndTellsTheTruthOfAnyValue) {
  TempDir config;
  TempDir pages;
  RunningForm form(config.path());
  WriteBytes(pages.File("parts.html"),
             "<!DOCTYPE html><p id='a' title='x, \"y\"'>a</p><p id='b' class='b'>b</p>"
             "<p id='c'>c</p>");
  ASSERT_TRUE(form.Load(FileUri(pages.File("parts.html"))));
  WebKitEngine& engine = form->engine();
  engine.HideElements({"[title='x, \"y\"']", ".b"});
  for (const char* id : {"a", "b", "c"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(engine.EvaluateScript(std::string("getComputedStyle(document.getElementById('") + id +
                                    "')).visibility"),
              id == std::string("c") ? "visible" : "hidden");
  }
  EXPECT_THROW(engine.HideElements({"p[", "#c"}), Error);

  const struct {
    const char* expression;
    bool truth;
  } conditions[] = {
      {"document.getElementById('a')", true},    // an element, no JSON form
      {"document.querySelectorAll('i')", true},  // an empty list is still an object
      {"document.getElementById('none')", false},
      {"''", false},
      {"'0'", true},
      {"0", false},
      {"NaN", false},
      {"[]", true},
      {"undefined", false},
      {"var n = 2; n > 1", true},
      {"Symbol()", true},
  };
  for (const auto& condition : conditions) {
    SCOPED_TRACE(condition.expression);
    EXPECT_EQ(engine.EvaluateTruth(condition.expression), condition.truth);
  }
}

}  // namespace
}  // namespace orvantis::testing
