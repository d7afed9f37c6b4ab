#include "capture/page_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "base/error.h"
#include "bmp_decode.h"
#include "capture/page_settle.h"
#include "fake_engine.h"
#include "picture/image_reader.h"
#include "picture/picture_sink.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::Bgr;
using testing::ColourAt;
using testing::FakeEngine;
using testing::PixelAt;

using Options = FakeEngine::Options;

// Fails for each scroll position the capture drew more than once.
void ExpectNoRepeatedDraws(const FakeEngine& engine) {
  std::set<std::pair<int, int>> positions;
  for (const ScrollPosition& at : engine.draws()) {
    EXPECT_TRUE(positions.insert({at.left, at.top}).second)
        << "drawn twice at " << at.left << "," << at.top;
  }
}

// Compares every pixel with the page pattern; describes the first
// difference, or gives "" when there is none.
std::string FirstMismatch(const Bitmap24& page) {
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      const Bgr got = PixelAt(page, x, y);
      if (got != ColourAt(x, y)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
               std::to_string(got.blue) + " " + std::to_string(got.green) + " " +
               std::to_string(got.red);
      }
    }
  }
  return {};
}

Options Page(int page_width, int page_height, int view_width, int view_height) {
  Options options;
  options.page_width = page_width;
  options.page_height = page_height;
  options.view_width = view_width;
  options.view_height = view_height;
  return options;
}

Options With(Options options, auto change) {
  change(options);
  return options;
}

struct Case {
  const char* name;
  Options options;
  int picture_width;  // device pixels
  int picture_height;
  int tiles;  // the fewest that cover the page
};

// Steps are the visible size less the scroll bar less 24; the tile counts
// follow from where each step lands (clamped at the end).
const Case kCases[] = {
    // The root element is never smaller than the view.
    {"shorter and narrower than the view", Page(300, 200, 800, 600), 800, 600, 1},
    {"smaller than the view, reported as is",
     With(Page(300, 200, 800, 600), [](Options& o) { o.stretch_to_view = false; }), 300, 200, 1},
    // Steps 1000 x 676; lefts 0 876, tops 0 676 1352 2028 2300.
    {"tall and wider than the view", Page(1900, 3000, 1024, 700), 1900, 3000, 10},
    // Step 576; last top 39400 is the 70th.
    {"very tall", Page(400, 40000, 400, 600), 400, 40000, 70},
    // Steps 476 x 376 land exactly on the last lefts 952 and tops 1128.
    {"exact multiples of the step", Page(1452, 1528, 500, 400), 1452, 1528, 12},
    // Lefts 0 476 952 1000, tops 0 376 ... 1880 2100.
    {"device scale 2", With(Page(1500, 2500, 500, 400), [](Options& o) { o.device_scale = 2; }),
     3000, 5000, 28},
    // Both bars, client 485 x 385; steps 461 x 361; lefts 0 461 715, tops 0 361 615.
    {"classic scroll bars",
     With(Page(1200, 1000, 500, 400), [](Options& o) { o.scrollbar_width = 15; }), 1200, 1000, 9},
    // Steps that land exactly where the end would be without the bars
    // (961 - 500, 761 - 400); the bars hide the last 15 pixels there, so
    // lefts and tops are 0 461 476.
    {"classic scroll bars, a step short of the end",
     With(Page(961, 761, 500, 400), [](Options& o) { o.scrollbar_width = 15; }), 961, 761, 9},
    // Only the vertical bar; tops 0 361 600.
    {"classic vertical bar only",
     With(Page(485, 1000, 500, 400), [](Options& o) { o.scrollbar_width = 15; }), 485, 1000, 3},
    // Client 385 x 285, steps 361 x 261; lefts 0 361 515, tops 0 261 415.
    {"classic scroll bars at scale 2",
     With(Page(900, 700, 400, 300),
          [](Options& o) {
            o.scrollbar_width = 15;
            o.device_scale = 2;
          }),
     1800, 1400, 9},
    // Step 1: one tile per row of scroll.
    {"view one step high", Page(100, 100, 100, 25), 100, 100, 76},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CapturePageTest : public ::testing::TestWithParam<Case> {};

TEST_P(CapturePageTest, JoinsTheWholePageFromTheFewestTiles) {
  const Case& c = GetParam();
  FakeEngine engine(c.options);
  // Start away from the top left: the capture must scroll there first.
  engine.ScrollTo(37, 211);

  const Bitmap24 page = CapturePage(engine);

  ASSERT_EQ(page.width(), c.picture_width);
  ASSERT_EQ(page.height(), c.picture_height);
  EXPECT_EQ(FirstMismatch(page), "");

  ExpectNoRepeatedDraws(engine);
  EXPECT_EQ(engine.draw_count(), c.tiles);
  // Rows of tiles top to bottom, so finished rows can be written at once.
  EXPECT_TRUE(std::is_sorted(engine.draws().begin(), engine.draws().end(),
                             [](const ScrollPosition& a, const ScrollPosition& b) {
                               return a.top < b.top || (a.top == b.top && a.left < b.left);
                             }));
  // Shown from its top edge again, as before the grid started.
  EXPECT_EQ(engine.position(), (ScrollPosition{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Pages, CapturePageTest, ::testing::ValuesIn(kCases), [](const auto& test) {
  std::string name;
  for (const char* p = test.param.name; *p; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
});

TEST(CapturePage, EndlessPageEndsAtTheSizeMeasuredBeforeDrawing) {
  Options options = Page(600, 2000, 600, 500);
  options.grow_by = 1000;
  FakeEngine engine(options);

  const Bitmap24 page = CapturePage(engine);

  // The settle pass follows the growth for a while, then stops; the grid
  // takes the size measured after it and does not chase further growth.
  EXPECT_EQ(page.width(), 600);
  EXPECT_GT(page.height(), 2000);
  EXPECT_LE(page.height(), 2000 + SettleLimits{}.max_growth + 1000 + 500);
  EXPECT_EQ(FirstMismatch(page), "");
  EXPECT_GT(engine.ScrollHeight(), page.height());
  ExpectNoRepeatedDraws(engine);
}

TEST(CapturePage, PageThatBarelyScrollsCannotKeepItGoing) {
  // Each scroll moves only 10 pixels: reaching the bottom would take 150
  // tiles, the bound from the first measurement allows a handful.
  Options options = Page(600, 2000, 600, 500);
  options.max_scroll_distance = 10;
  FakeEngine engine(options);

  const Bitmap24 page = CapturePage(engine);

  EXPECT_EQ(page.height(), 2000);
  EXPECT_GT(engine.draw_count(), 1);
  EXPECT_LE(engine.draw_count(), 8);
}

TEST(CapturePage, StopsWhenAStepNoLongerMoves) {
  // Measured 100 larger than it scrolls: the last steps are clamped to the
  // true end, and drawing there again would add nothing.
  Options options = Page(1200, 1600, 500, 400);
  options.measure_extra = 100;
  FakeEngine engine(options);

  const Bitmap24 page = CapturePage(engine);

  EXPECT_EQ(page.width(), 1300);
  EXPECT_EQ(page.height(), 1700);
  // Lefts 0 476 700, tops 0 376 752 1128 1200.
  EXPECT_EQ(engine.draw_count(), 15);
  ExpectNoRepeatedDraws(engine);
  // Everything the page can show is there.
  for (int y = 0; y < 1600; ++y) {
    for (int x = 0; x < 1200; ++x) {
      ASSERT_EQ(PixelAt(page, x, y), ColourAt(x, y)) << "at " << x << "," << y;
    }
  }
}

TEST(CapturePage, UnusableMeasurementsAndViewsThrow) {
  struct Failing {
    const char* name;
    Options options;
  };
  const Failing cases[] = {
      {"measure fails", With(Page(800, 600, 800, 600), [](Options& o) { o.fail_measure = true; })},
      {"empty page", With(Page(0, 600, 800, 600), [](Options& o) { o.stretch_to_view = false; })},
      {"no visible area", Page(800, 600, 800, 0)},
      {"view 24 high", Page(800, 600, 800, 24)},
      {"view 24 wide", Page(800, 600, 24, 600)},
      {"scroll bar leaves no step",
       With(Page(800, 600, 800, 40), [](Options& o) { o.scrollbar_width = 16; })},
      {"zero device scale", With(Page(800, 600, 800, 600), [](Options& o) { o.device_scale = 0; })},
      {"drawing fails", With(Page(800, 3000, 800, 600), [](Options& o) { o.fail_draw_from = 3; })},
  };
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine engine(c.options);
    EXPECT_THROW(CapturePage(engine), Error);
    if (c.options.fail_draw_from == 0) {
      EXPECT_EQ(engine.draw_count(), 0);
    }
  }
}

// However a capture ends, the page shows its top edge afterwards, not the
// place where the grid stopped.
TEST(CapturePage, EveryEndingShowsThePageFromItsTop) {
  struct Ending {
    const char* name;
    Options options;
    bool to_file;
    std::function<void()> check_stop;
  };
  int checks = 0;
  const FakeEngine* current = nullptr;
  const Options tall_and_wide = Page(2000, 5000, 800, 600);
  const Ending endings[] = {
      {"drawing fails", With(tall_and_wide, [](Options& o) { o.fail_draw_from = 7; }), false, {}},
      {"stopped on request", tall_and_wide, false,
       [&] {
         if (++checks == 5) throw CaptureCancelled();
       }},
      {"stopped on request while drawing", tall_and_wide, false,
       [&] {
         if (current->draw_count() == 4) throw CaptureCancelled();
       }},
      {"stopped by a failure while drawing", tall_and_wide, false,
       [&] {
         if (current->draw_count() == 4) throw Error("磁盘已满（测试）");
       }},
      {"refused as too tall for the format", Page(100, kJpegMaxSide + 1, 100, 500), true, {}},
  };
  testing::TempDir out;
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    checks = 0;
    FakeEngine engine(ending.options);
    engine.ScrollTo(400, 1700);
    current = &engine;
    CaptureControl control;
    control.check_stop = ending.check_stop;
    if (ending.to_file) {
      EXPECT_THROW(CapturePageToFile(engine, out.File("x.jpg"), ImageFormat::kJpeg), Error);
    } else {
      EXPECT_THROW(CapturePage(engine, control), Error);
    }
    EXPECT_EQ(engine.position(), (ScrollPosition{0, 0}));
  }
}

TEST(CapturePage, ErrorsAreChinese) {
  FakeEngine engine(Page(800, 600, 800, 20));
  try {
    CapturePage(engine);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "可见区域太小，无法分段截取页面");
  }
}

}  // namespace
}  // namespace orvantis

namespace orvantis {
namespace {

TEST(CapturePageToFile, RefusesAPageTooTallForJpegBeforeDrawing) {
  testing::TempDir out;
  FakeEngine engine(Page(100, kJpegMaxSide + 1, 100, 500));
  try {
    CapturePageToFile(engine, out.File("x.jpg"), ImageFormat::kJpeg);
    FAIL() << "a page over the JPEG limit was accepted";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "页面过长，JPEG 格式最多 65500 像素，请选择 *.png 或 *.bmp");
  }
  EXPECT_EQ(engine.draw_count(), 0);
  EXPECT_TRUE(out.Entries().empty());
}

// What CapturePageToFile returns is the file as written, also when the
// page grew or was unrolled after it was first measured.
TEST(CapturePageToFile, ReturnsTheSizeOfTheWrittenPicture) {
  struct ResultCase {
    const char* name;
    Options options;
    bool taller;  // than first measured
    bool unrolled;
    bool settled;
    bool redrawn;
  };
  Options scaled = Page(300, 900, 200, 250);
  scaled.device_scale = 2;
  Options inner_area = Page(700, 500, 700, 500);
  inner_area.scroll_areas = {ScrollArea{700 * 450, 3000, 400}};
  inner_area.unrolled_height = 3000;
  Options endless = Page(700, 2000, 700, 500);
  endless.grow_by = 700;
  Options still = Page(900, 1500, 700, 500);
  still.still = true;
  Options changing = still;
  changing.changes_from_draw = 2;
  const ResultCase cases[] = {{"device scale 2", scaled, false, false, true, false},
                              {"inner scroll area", inner_area, true, true, true, false},
                              {"grows when scrolled", endless, true, false, true, false},
                              {"still page drawn at once", still, false, false, false, false},
                              {"still page that changed", changing, false, false, true, true}};
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir out;
    FakeEngine engine(c.options);
    const CaptureResult result = CapturePageToFile(engine, out.File("x.bmp"), ImageFormat::kBmp);
    const testing::DecodedBmp bmp = testing::DecodeBmpBytes(testing::ReadBytes(out.File("x.bmp")));
    ASSERT_TRUE(bmp.ok);
    EXPECT_EQ(result.width, bmp.width);
    EXPECT_EQ(result.height, bmp.height);
    EXPECT_EQ(result.width, c.options.page_width * c.options.device_scale);
    EXPECT_EQ(result.height > c.options.page_height * c.options.device_scale, c.taller);
    EXPECT_EQ(result.unrolled, c.unrolled);
    EXPECT_EQ(result.settled, c.settled);
    EXPECT_EQ(result.redrawn, c.redrawn);
    if (!c.redrawn) {
      EXPECT_EQ(result.tiles, engine.draw_count());
    }
    EXPECT_GT(result.tiles, 0);
  }
}

TEST(CapturePageToFile, WritesTheWholePageInDevicePixels) {
  testing::TempDir out;
  FakeEngine engine(With(Page(300, 900, 200, 250), [](Options& o) { o.device_scale = 2; }));
  CapturePageToFile(engine, out.File("x.bmp"), ImageFormat::kBmp);
  const std::string bytes = testing::ReadBytes(out.File("x.bmp"));
  const testing::DecodedBmp bmp = testing::DecodeBmpBytes(bytes);
  ASSERT_TRUE(bmp.ok);
  EXPECT_EQ(bmp.width, 600);
  EXPECT_EQ(bmp.height, 1800);
  EXPECT_EQ(bytes.size(), 54 + Bitmap24::StrideFor(600) * 1800);
}

}  // namespace
// Masks are the matching elements' boxes in the picture's device pixels,
// clipped to it, recorded in the file and returned; the pixels stay.
TEST(CapturePageToFile, RecordsTheMaskedElementsBoxes) {
  testing::TempDir out;
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    FakeEngine engine(With(Page(300, 900, 200, 250), [&](Options& o) {
      o.device_scale = scale;
      o.element_boxes["#clock"] = {{10, 20, 40, 30}, {0, 0, 0, 0}};  // the second not laid out
      o.element_boxes[".ad"] = {{250, 880, 320, 950}};               // past the page's corner
    }));
    CaptureControl control;
    control.mask_selectors = {"#clock", ".ad", "#nothing"};
    const CaptureResult result =
        CapturePageToFile(engine, out.File("x.png"), ImageFormat::kPng, control);
    const std::vector<PictureMask> expected = {{10 * scale, 20 * scale, 30 * scale, 10 * scale},
                                               {250 * scale, 880 * scale, 50 * scale, 20 * scale}};
    EXPECT_TRUE(result.masks_recorded);
    EXPECT_EQ(result.masks, expected);
    const auto reader = OpenImageReader(out.File("x.png"));
    EXPECT_EQ(reader->masks(), expected);
    std::vector<uint8_t> row(size_t(reader->width()) * 3);
    for (int y = 0; y <= 20 * scale; ++y) reader->ReadRow(row.data());
    const Bgr drawn = ColourAt(10 * scale, 20 * scale);
    EXPECT_EQ((Bgr{row[30 * scale + 2], row[30 * scale + 1], row[30 * scale]}), drawn);
  }
  // Without selectors nothing is recorded, not even an empty record.
  FakeEngine plain(Page(300, 900, 200, 250));
  EXPECT_FALSE(CapturePageToFile(plain, out.File("y.png"), ImageFormat::kPng).masks_recorded);
}

// --selector: the picture is the element's box (padded, clipped to the
// page), drawn whole after the box around it is unrolled; masks are in its
// pixels. No match fails naming the selector.
TEST(CapturePage, KeepsOnlyTheSelectedElementsBox) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    FakeEngine engine(With(Page(300, 600, 200, 250), [&](Options& o) {
      o.device_scale = scale;
      // Laid out whole, the page grows to 2000 and the element with it.
      o.unrolled_around_height = 2000;
      o.element_boxes["main"] = {{30, 100, 130, 1900}, {0, 0, 300, 10}};
      o.element_boxes["#clock"] = {{5, 90, 60, 120}};
    }));
    CaptureControl control;
    control.element_selector = "main";
    control.element_padding = 15;
    control.mask_selectors = {"#clock"};
    CaptureResult result;
    PictureSink sink;
    result = CapturePageInto(engine, sink, control);
    const Bitmap24 picture = sink.Take();
    ASSERT_EQ(picture.width(), 130 * scale);  // 15 + 100 + 15
    ASSERT_EQ(picture.height(), 1830 * scale);
    EXPECT_EQ(result.width, picture.width());
    EXPECT_EQ(result.height, picture.height());
    for (const auto& [x, y] :
         {std::pair{0, 0}, {picture.width() - 1, picture.height() - 1}, {17, 1500 * scale}}) {
      EXPECT_EQ(PixelAt(picture, x, y), ColourAt(15 * scale + x, 85 * scale + y)) << x << "," << y;
    }
    EXPECT_NE(std::find(engine.calls().begin(), engine.calls().end(), "unroll around main"),
              engine.calls().end());
    // The clock's box from the element's padded corner, the part left of it
    // clipped away.
    EXPECT_EQ(result.masks, (std::vector<PictureMask>{{0, 5 * scale, 45 * scale, 30 * scale}}));
  }
  // Padding stops at the page's edges.
  FakeEngine edge(With(Page(300, 600, 200, 250), [](Options& o) {
    o.element_boxes["h1"] = {{5, 0, 300, 40}};
  }));
  CaptureControl padded;
  padded.element_selector = "h1";
  padded.element_padding = 20;
  const Bitmap24 top = CapturePage(edge, padded);
  EXPECT_EQ(top.width(), 300);
  EXPECT_EQ(top.height(), 60);
  EXPECT_EQ(PixelAt(top, 0, 0), ColourAt(0, 0));

  // A page too tall for a JPEG still gives the picture of an element on it.
  testing::TempDir out;
  FakeEngine tall(With(Page(300, 70000, 300, 2000), [](Options& o) {
    o.element_boxes["footer"] = {{0, 69900, 300, 70000}};
  }));
  CaptureControl footer;
  footer.element_selector = "footer";
  const CaptureResult written =
      CapturePageToFile(tall, out.File("footer.jpg"), ImageFormat::kJpeg, footer);
  EXPECT_EQ(written.width, 300);
  EXPECT_EQ(written.height, 100);

  for (const auto& [selector, boxes, text] :
       {std::tuple{"#missing", std::vector<ElementBox>{}, "网页中没有匹配选择器的元素：#missing"},
        {"#hidden", std::vector<ElementBox>{{40, 40, 40, 60}},
         "匹配选择器的元素在网页上没有大小：#hidden"}}) {
    SCOPED_TRACE(selector);
    FakeEngine engine(Page(300, 600, 200, 250));
    if (!boxes.empty()) engine.options().element_boxes[selector] = boxes;
    CaptureControl control;
    control.element_selector = selector;
    try {
      CapturePage(engine, control);
      ADD_FAILURE() << "captured";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), text);
    }
  }
}

TEST(CapturePage, ReportsProgressUpToThePlannedTiles) {
  FakeEngine engine(Page(800, 3000, 800, 600));
  std::vector<std::pair<int64_t, int64_t>> reports;
  CaptureControl control;
  control.on_progress = [&](int64_t done, int64_t planned) { reports.emplace_back(done, planned); };
  CapturePage(engine, control);
  ASSERT_FALSE(reports.empty());
  for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].first, int64_t(i) + 1);
  EXPECT_EQ(reports.back().first, reports.back().second);
}

TEST(CapturePage, StopRequestEndsTheCaptureBeforeTheNextTile) {
  FakeEngine engine(Page(800, 3000, 800, 600));
  CaptureControl control;
  control.check_stop = [&] {
    if (engine.draw_count() == 2) throw CaptureCancelled();
  };
  EXPECT_THROW(CapturePage(engine, control), CaptureCancelled);
  EXPECT_EQ(engine.draw_count(), 2);
}

}  // namespace orvantis
