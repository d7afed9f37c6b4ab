// Getting a page ready to be drawn: which inner area is unrolled, how the
// settle pass goes through the page, and in which order a capture prepares,
// draws and restores the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "capture/capture_grid.h"
#include "capture/capture_session.h"
#include "capture/page_capture.h"
#include "capture/page_settle.h"
#include "capture/scroll_area_choice.h"
#include "fake_engine.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::FakeEngine;
using Options = FakeEngine::Options;

PageMetrics Document(int scroll_height, int visible_height = 800) {
  PageMetrics m;
  m.scroll_width = 1000;
  m.visible_width = 1000;
  m.scroll_height = scroll_height;
  m.visible_height = visible_height;
  return m;
}

TEST(ChooseScrollArea, OnlyWhenTheDocumentBarelyScrollsAndOneAreaHoldsTheView) {
  const ScrollArea main_area{700000, 150000, 750};  // 87% of a 1000 x 800 view
  const ScrollArea side_list{160000, 5000, 800};    // 20%
  const ScrollArea half{400000, 3000, 700};         // exactly half
  const ScrollArea full_but_short{800000, 900, 800};
  struct Case {
    const char* name;
    PageMetrics document;
    std::vector<ScrollArea> areas;
    int chosen;
  };
  const Case cases[] = {
      {"app frame", Document(800), {side_list, main_area}, 1},
      {"document scrolls a little", Document(1000), {main_area}, 0},
      {"document scrolls over a quarter view", Document(1001), {main_area}, -1},
      {"ordinary long page", Document(20000), {main_area}, -1},
      {"only small areas", Document(800), {side_list}, -1},
      {"half the view is enough", Document(800), {half}, 0},
      {"the larger of two", Document(800), {half, main_area}, 1},
      {"area scrolls no further than the document", Document(900), {full_but_short}, -1},
      {"none", Document(800), {}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScrollArea(c.document, c.areas), c.chosen) << c.name;
  }
}

Options Page(int width, int height, int view_width, int view_height) {
  Options o;
  o.page_width = width;
  o.page_height = height;
  o.view_width = view_width;
  o.view_height = view_height;
  return o;
}

// Whether every point of the page (on a 10 px lattice) was in view at some
// position of the pass.
::testing::AssertionResult SeenWhole(const FakeEngine& engine, int width, int height) {
  const Options& o = const_cast<FakeEngine&>(engine).options();
  for (int y = 0; y < height; y += 10) {
    for (int x = 0; x < width; x += 10) {
      bool seen = false;
      for (const ScrollPosition& at : engine.scrolls()) {
        seen = seen || (x >= at.left && x < at.left + o.view_width && y >= at.top &&
                        y < at.top + o.view_height);
      }
      if (!seen) return ::testing::AssertionFailure() << "never in view: " << x << "," << y;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(SettlePage, SeesEveryPartOfThePageAndEndsAtTheTopAfterAFrame) {
  struct Case {
    const char* name;
    Options options;
  };
  Options scaled = Page(1900, 3000, 1024, 700);
  scaled.device_scale = 2;
  Options bars = Page(1900, 3001, 1024, 700);
  bars.scrollbar_width = 15;
  const Case cases[] = {{"tall", Page(800, 5000, 800, 600)},
                        {"wide and tall", Page(1900, 3000, 1024, 700)},
                        {"device scale 2", scaled},
                        {"classic scroll bars", bars},
                        {"one view", Page(800, 600, 800, 600)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine engine(c.options);
    engine.ScrollTo(300, 900);
    SettlePage(engine, {}, nullptr);
    EXPECT_TRUE(SeenWhole(engine, c.options.page_width, c.options.page_height));
    // A frame at each position, the wait for images once at the bottom.
    EXPECT_EQ(std::count(engine.calls().begin(), engine.calls().end(), "frame"),
              int64_t(engine.scrolls().size()) - 1);
    EXPECT_EQ(std::count(engine.calls().begin(), engine.calls().end(), "content"), 1);
    EXPECT_EQ(engine.position(), (ScrollPosition{0, 0}));
    EXPECT_EQ(engine.calls().back(), "frame");
    EXPECT_EQ(engine.draw_count(), 0);
  }
}

// The pass ends where the drawing's grid ends (LastScrollPosition), each
// position once: a pass that guessed its end further on scrolled again at
// the bottom of a page with a classic vertical bar only.
TEST(SettlePage, ReachesTheDrawingsLastPositionOnce) {
  struct Case {
    const char* name;
    Options options;
  };
  Options vertical_bar = Page(485, 2 * 385 + 400, 500, 400);  // the steps land on the end
  vertical_bar.scrollbar_width = 15;
  Options both_bars = Page(1200, 1000, 500, 400);
  both_bars.scrollbar_width = 15;
  const Case cases[] = {{"overlaid bars", Page(1900, 3000, 1024, 700)},
                        {"classic vertical bar only", vertical_bar},
                        {"classic bars both ways", both_bars}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine engine(c.options);
    const ScrollPosition last = LastScrollPosition(engine.Measure());
    SettlePage(engine, {}, nullptr);
    std::vector<ScrollPosition> visited = engine.scrolls();
    visited.pop_back();  // back to the top at the end
    ScrollPosition furthest;
    std::set<std::pair<int, int>> seen;
    for (const ScrollPosition& at : visited) {
      furthest = {std::max(furthest.left, at.left), std::max(furthest.top, at.top)};
      EXPECT_TRUE(seen.insert({at.left, at.top}).second)
          << "visited twice: " << at.left << "," << at.top;
    }
    EXPECT_EQ(furthest, last);
  }
}

TEST(SettlePage, FollowsAGrowingPageOnlySoFar) {
  Options endless = Page(800, 3000, 800, 600);
  endless.grow_by = 2000;
  FakeEngine engine(endless);
  SettleLimits limits;
  limits.max_growth = 10000;
  SettlePage(engine, limits, nullptr);
  int deepest = 0;
  for (const ScrollPosition& at : engine.scrolls()) deepest = std::max(deepest, at.top);
  EXPECT_GT(deepest, 3000 + 5000);  // followed the growth
  EXPECT_LE(deepest, 2400 + 10000);
  EXPECT_EQ(engine.position(), (ScrollPosition{0, 0}));
}

TEST(SettlePage, StopsWhenItsTimeIsUpAndStillEndsAtTheTop) {
  FakeEngine engine(Page(800, 60000, 800, 600));
  auto clock = std::chrono::steady_clock::time_point{};
  // Each reading of the clock is one second later.
  const SettleClock slow = [&clock] { return clock += std::chrono::seconds(1); };
  SettleLimits limits;
  limits.max_time = std::chrono::seconds(10);
  SettlePage(engine, limits, nullptr, slow);
  EXPECT_LE(engine.scrolls().size(), 13u);
  EXPECT_EQ(engine.position(), (ScrollPosition{0, 0}));
  EXPECT_EQ(std::count(engine.calls().begin(), engine.calls().end(), "content"), 1);
}

// The calls from the start of a capture to its end, tiles and waits left out.
std::vector<std::string> Milestones(const FakeEngine& engine) {
  std::vector<std::string> kept;
  for (const std::string& call : engine.calls()) {
    if (call == "frame" || call == "content") continue;
    if (call == "draw" && !kept.empty() && kept.back() == "draw") continue;
    kept.push_back(call);
  }
  return kept;
}

TEST(CaptureSession, PreparesBeforeTheFirstTileAndRestoresAfterTheLast) {
  using Calls = std::vector<std::string>;
  Options frame = Page(1000, 800, 1000, 800);
  frame.scroll_areas = {{160000, 5000, 800}, {700000, 150000, 750}};
  frame.unrolled_height = 150050;
  Options failing = Page(1000, 5000, 1000, 800);
  failing.fail_draw_from = 3;
  Options still = Page(1000, 5000, 1000, 800);
  still.still = true;
  Options still_frame = frame;
  still_frame.still = true;
  Options changing = still;
  changing.changes_from_draw = 2;
  Options changing_last = still;
  changing_last.changes_from_draw = 7;  // the last of 7 tiles
  Options still_failing = failing;
  still_failing.still = true;
  struct Case {
    const char* name;
    Options options;
    bool fails;
    bool settled;  // a settle pass went through the page
    Calls milestones;
  };
  const Case cases[] = {
      {"ordinary page",
       Page(1000, 5000, 1000, 800),
       false,
       true,
       {"find areas", "watch", "prepare", "draw", "restore"}},
      {"content in an inner area",
       frame,
       false,
       true,
       {"find areas", "unroll 1", "watch", "prepare", "draw", "restore"}},
      {"drawing fails", failing, true, true, {"find areas", "watch", "prepare", "draw", "restore"}},
      {"still page: drawn at once",
       still,
       false,
       false,
       {"find areas", "watch", "prepare live", "draw", "restore"}},
      {"still inner area: unrolled, drawn at once",
       still_frame,
       false,
       false,
       {"find areas", "unroll 1", "watch", "prepare live", "draw", "restore"}},
      {"still page that changes: settled and drawn again",
       changing,
       false,
       true,
       {"find areas", "watch", "prepare live", "draw", "restore", "find areas", "prepare", "draw",
        "restore"}},
      {"still page that changes at its last tile",
       changing_last,
       false,
       true,
       {"find areas", "watch", "prepare live", "draw", "restore", "find areas", "prepare", "draw",
        "restore"}},
      {"still page, drawing fails",
       still_failing,
       true,
       false,
       {"find areas", "watch", "prepare live", "draw", "restore"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine engine(c.options);
    if (c.fails) {
      EXPECT_THROW(CapturePage(engine), Error);
    } else {
      const Bitmap24 page = CapturePage(engine);
      EXPECT_EQ(page.height(), engine.ScrollHeight());
    }
    EXPECT_EQ(Milestones(engine), c.milestones);
    EXPECT_EQ(std::count(engine.calls().begin(), engine.calls().end(), "content"),
              c.settled ? 1 : 0);
    EXPECT_EQ(engine.position(), (ScrollPosition{0, 0}));
  }
}

// A watched page that changes itself is left at the next tile, not drawn
// to its end first.
TEST(CaptureSession, AWatchedPageThatChangesIsLeftAtTheNextTile) {
  Options changing = Page(1000, 5000, 1000, 800);  // 7 tiles
  changing.still = true;
  changing.changes_from_draw = 2;
  FakeEngine engine(changing);
  CapturePage(engine);
  const std::vector<std::string>& calls = engine.calls();
  const auto first_restore = std::find(calls.begin(), calls.end(), "restore");
  EXPECT_EQ(std::count(calls.begin(), first_restore, "draw"), 2);
}

// A still page of one view is drawn where it already was: no frame is
// waited for after it, yet a change it made by then still has it settled
// and drawn again; a page of more views waits for the frame after its last.
TEST(CaptureSession, AStillPageOfOneViewIsCheckedWithoutWaitingForAFrame) {
  struct Case {
    const char* name;
    int page_height;
    int changes_from_draw;
    int frames;  // waited for while drawn at once, before any settle pass
    int draws;
  };
  const Case cases[] = {
      {"one view", 800, 0, 0, 1},
      {"one view that changed", 800, 1, 0, 2},
      {"two views", 1200, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options = Page(1000, c.page_height, 1000, 800);
    options.still = true;
    options.changes_from_draw = c.changes_from_draw;
    FakeEngine engine(options);
    CapturePage(engine);
    const std::vector<std::string>& calls = engine.calls();
    const auto first_restore = std::find(calls.begin(), calls.end(), "restore");
    EXPECT_EQ(std::count(calls.begin(), first_restore, "frame"), c.frames);
    EXPECT_EQ(engine.draw_count(), c.draws);
  }
}

TEST(CaptureSession, AStopDuringTheSettlePassStillRestoresThePage) {
  FakeEngine engine(Page(1000, 9000, 1000, 800));
  CaptureControl control;
  int checks = 0;
  control.check_stop = [&] {
    if (++checks == 4) throw CaptureCancelled();
  };
  EXPECT_THROW(CapturePage(engine, control), CaptureCancelled);
  EXPECT_EQ(Milestones(engine), (std::vector<std::string>{"find areas", "watch", "restore"}));
  EXPECT_EQ(engine.position(), (ScrollPosition{0, 0}));
}

// A page its caller loads anew straight after is not put back when the
// capture ends, however it ends; a drawing voided by a change still is.
TEST(CaptureSession, ADiscardedPageIsLeftAsDrawn) {
  using Calls = std::vector<std::string>;
  Options still = Page(1000, 5000, 1000, 800);
  still.still = true;
  Options changing = still;
  changing.changes_from_draw = 2;
  Options failing = Page(1000, 5000, 1000, 800);
  failing.fail_draw_from = 3;
  struct Case {
    const char* name;
    Options options;
    bool fails;
    Calls milestones;
  };
  const Case cases[] = {
      {"ordinary page",
       Page(1000, 5000, 1000, 800),
       false,
       {"find areas", "watch", "prepare", "draw"}},
      {"still page", still, false, {"find areas", "watch", "prepare live", "draw"}},
      {"still page that changes",
       changing,
       false,
       {"find areas", "watch", "prepare live", "draw", "restore", "find areas", "prepare", "draw"}},
      {"drawing fails", failing, true, {"find areas", "watch", "prepare", "draw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir out;
    FakeEngine engine(c.options);
    CaptureControl control;
    control.page_after = PageAfterCapture::kDiscarded;
    if (c.fails) {
      EXPECT_THROW(CapturePageToFile(engine, out.File("x.png"), ImageFormat::kPng, control), Error);
    } else {
      CapturePageToFile(engine, out.File("x.png"), ImageFormat::kPng, control);
      EXPECT_TRUE(g_file_test(out.File("x.png").c_str(), G_FILE_TEST_IS_REGULAR));
    }
    EXPECT_EQ(Milestones(engine), c.milestones);
    EXPECT_NE(engine.position(), (ScrollPosition{0, 0}));  // where the last tile was drawn
    EXPECT_FALSE(engine.capturing());
  }
}

// A page whose inner area, unrolled, is too tall for JPEG is refused after
// the preparation, before any tile.
TEST(CaptureSession, SizeIsCheckedOnThePageAsItWillBeDrawn) {
  testing::TempDir out;
  Options frame = Page(1000, 800, 1000, 800);
  frame.scroll_areas = {{700000, 150000, 750}};
  frame.unrolled_height = 150050;
  FakeEngine engine(frame);
  EXPECT_THROW(CapturePageToFile(engine, out.File("x.jpg"), ImageFormat::kJpeg), Error);
  EXPECT_EQ(engine.draw_count(), 0);
  EXPECT_EQ(engine.calls().back(), "restore");
}

}  // namespace
}  // namespace orvantis
