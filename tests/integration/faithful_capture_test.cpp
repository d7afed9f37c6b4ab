// Pictures of pages built the way real sites are: fixed and sticky bars and
// sidebars, headers that restyle themselves when scrolled, images loaded
// lazily from a slow server, a first section one view high, content that
// scrolls inside a frame. Where the engine can draw the whole document at
// once (under 32,767 px) the capture must equal that picture; beyond, known
// page coordinates are checked, and that each fixed part appears once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/view_size.h"
#include "browser/webkit_engine.h"
#include "capture/page_capture.h"
#include "integration/band_page.h"
#include "integration/gui_harness.h"
#include "integration/test_groups.h"
#include "integration/test_server.h"

namespace orvantis::testing {
namespace {

// Colours of the parts laid over the page content; none is a cell colour.
constexpr Rgb kTopBar{0x12, 0x34, 0x56};
constexpr Rgb kBottomBar{0x56, 0x12, 0x34};
constexpr Rgb kSticky{0x34, 0x56, 0x12};
constexpr Rgb kImage{0xC8, 0x32, 0x64};

std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

Rgb PixelOf(const Bitmap24& picture, int x, int y) {
  const uint8_t* p = picture.row(y) + size_t(x) * 3;
  return {p[2], p[1], p[0]};
}

// Cells of 100 px whose colours tell their place (as on the band pages),
// in a box `width` (0: the view's width) by `height` CSS pixels.
std::string Cells(int width, int height, const std::string& extra_style = "") {
  const int columns = width > 0 ? (width + kCellSize - 1) / kCellSize : 26;
  std::string html = "<div style=\"position:relative;overflow:hidden;width:" +
                     (width > 0 ? std::to_string(width) + "px" : std::string("100%")) +
                     ";height:" + std::to_string(height) + "px;" + extra_style + "\">";
  for (int row = 0; row * kCellSize < height; ++row) {
    for (int column = 0; column < columns; ++column) {
      html += "<div style=\"position:absolute;width:100px;height:100px;left:" +
              std::to_string(column * kCellSize) + "px;top:" + std::to_string(row * kCellSize) +
              "px;background:" + Hex(CellColour(column, row)) + "\"></div>";
    }
  }
  return html + "</div>";
}

std::string Document(const std::string& style, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
         "html, body { margin: 0; padding: 0; background: #fff; font: 16px sans-serif; }"
         ".bar { color: #fff; padding: 8px 16px; box-sizing: border-box; }" +
         style + "</style></head><body>" + body + "</body></html>";
}

std::string TopBar(const std::string& position = "fixed", int height = 56) {
  return "<div class=\"bar\" style=\"position:" + position +
         ";top:0;left:0;right:0;height:" + std::to_string(height) +
         "px;z-index:10;background:" + Hex(kTopBar) + "\">站点标题 · Docs</div>";
}

std::string BottomBar() {
  return "<div class=\"bar\" style=\"position:fixed;bottom:0;left:0;right:0;height:40px;"
         "background:" +
         Hex(kBottomBar) + "\">We use cookies <button>OK</button></div>";
}

// Images of kImage colour, 400 x 300 CSS pixels each, served after a delay.
std::string Svg() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
         "<rect width=\"400\" height=\"300\" fill=\"" +
         Hex(kImage) + "\"/></svg>";
}

// Counts the pixels of two pictures that differ by more than `tolerance` in
// a channel; lists the first few.
::testing::AssertionResult SamePicture(const Bitmap24& got, const Bitmap24& want,
                                       int tolerance = 0) {
  if (got.width() != want.width() || got.height() != want.height()) {
    return ::testing::AssertionFailure()
           << "size " << got.width() << " x " << got.height() << " instead of " << want.width()
           << " x " << want.height();
  }
  int64_t wrong = 0;
  int first_row = -1, last_row = -1;
  std::ostringstream details;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      const Rgb a = PixelOf(got, x, y);
      const Rgb b = PixelOf(want, x, y);
      if (std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance) {
        continue;
      }
      if (++wrong <= 5) {
        details << "\n  (" << x << ", " << y << "): " << int(a.red) << "," << int(a.green) << ","
                << int(a.blue) << " instead of " << int(b.red) << "," << int(b.green) << ","
                << int(b.blue);
      }
      if (first_row < 0) first_row = y;
      last_row = y;
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, rows " << first_row << " to "
                                       << last_row << ":" << details.str();
}

// The rows of column `x` that have colour `c`, as runs "from-to".
std::vector<std::pair<int, int>> RunsOf(const Bitmap24& picture, int x, Rgb c) {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < picture.height(); ++y) {
    if (!(PixelOf(picture, x, y) == c)) continue;
    if (!runs.empty() && runs.back().second == y) {
      runs.back().second = y + 1;
    } else {
      runs.push_back({y, y + 1});
    }
  }
  return runs;
}

// Where two texts part, with some of each from there; empty when equal.
std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 60 ? at - 60 : 0;
  return "at " + std::to_string(at) + ": \"" + a.substr(from, 160) + "\" against \"" +
         b.substr(from, 160) + "\"";
}

// Where a capture's tiles come from: the engine's snapshots (the window's
// view), or what the view shows (the command's view, not composited).
enum class Tiles { kSnapshots, kFromTheView };

class FaithfulCapture : public ::testing::Test {
 protected:
  TForm1& form() {
    if (!running_) {
      running_ = std::make_unique<RunningForm>(config_.path());
      if (tiles_ == Tiles::kFromTheView) {
        running_->form().engine().DisableScreenCompositing();
        running_->form().engine().CopyTilesFromView();
        // The view turns to its new drawing over a moment, answering no
        // script meanwhile; a load waited for goes through it.
        EXPECT_TRUE(running_->Load("about:blank"));
      }
    }
    return running_->form();
  }
  // The window from here on takes its tiles from `tiles`.
  void UseTiles(Tiles tiles) {
    running_.reset();
    tiles_ = tiles;
  }
  WebKitEngine& engine() { return form().engine(); }

  void SetWidth(int width) {
    form().ApplySimulatedWidth(width, std::to_string(width));
    ASSERT_TRUE(RunUntil([&] {
      return engine().widget().get_allocated_width() == ViewWidthFor(width) &&
             engine().EvaluateScript("window.innerWidth") == std::to_string(ViewWidthFor(width));
    })) << "view did not take the width "
        << width;
  }

  void Show(const std::string& html) {
    const std::string path = "/page" + std::to_string(++pages_) + ".html";
    server_.AddPage(path, html);
    form();
    ASSERT_TRUE(running_->Load(server_.Url(path)));
    RunFor(100);
  }

  int Number(const std::string& script) {
    return std::atoi(engine().EvaluateScript(script).c_str());
  }

  // The engine's own picture of the page as a capture left it (at its top,
  // restored).
  Bitmap24 Reference() {
    engine().WaitForRendering();
    RunFor(50);
    return engine().DrawFullDocument();
  }

  TempDir config_;
  TestServer server_;
  std::unique_ptr<RunningForm> running_;
  Tiles tiles_ = Tiles::kSnapshots;
  int pages_ = 0;
};

constexpr Tiles kBothTileSources[] = {Tiles::kSnapshots, Tiles::kFromTheView};

std::string Named(Tiles tiles) {
  return tiles == Tiles::kSnapshots ? "snapshots" : "from the view";
}

struct PageCase {
  const char* name;
  int width;  // simulated
  std::string html;
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class FaithfulPage : public FaithfulCapture,
                     public ::testing::WithParamInterface<std::tuple<PageCase, Tiles>> {};

const std::string kShrinkScript =
    "<script>addEventListener('scroll', function () {"
    "  document.getElementById('head').className = scrollY > 0 ? 'bar small' : 'bar';"
    "});</script>";

// A component that keeps a sticky header, a scrolled code box and a fixed
// notice in its shadow tree, around the page's content.
std::string Component(const std::string& content) {
  return "<x-shell>" + content +
         "</x-shell><script>customElements.define('x-shell', class extends HTMLElement {"
         "  constructor() {"
         "    super();"
         "    this.attachShadow({mode: 'open'}).innerHTML = `<style>"
         "      :host { display: block; }"
         "      .bar { color: #fff; padding: 8px 16px; box-sizing: border-box; }"
         "      #head { position: sticky; top: 0; height: 60px; z-index: 5; background: " +
         Hex(kTopBar) +
         "; }"
         "      #notice { position: fixed; bottom: 0; left: 16px; width: 160px; height: 40px;"
         "                background: " +
         Hex(kBottomBar) +
         "; }"
         "      pre { width: 400px; overflow: auto; margin: 16px; background: #eee; }</style>"
         "      <div id=head class=bar>标题</div><pre id=code>" +
         std::string(40, 'x') +
         "const answer = computeTheAnswerToEverythingThatIsAskedOfIt(42);</pre>"
         "      <slot></slot><div id=notice class=bar>加载中…</div>`;"
         "  }"
         "  connectedCallback() {"
         "    addEventListener('load', () => { this.shadowRoot.getElementById('code').scrollLeft = "
         "200; });"
         "  }"
         "});</script>";
}

std::vector<PageCase> Pages() {
  return {
      {"FixedTopBar", 1024, Document("", TopBar() + Cells(0, 6000, "margin-top:56px"))},
      {"FixedBottomBar", 1024, Document("", Cells(0, 6000) + BottomBar())},
      {"StickyHeader", 1024, Document("", Cells(0, 300) + TopBar("sticky", 60) + Cells(0, 6000))},
      {"StickySidebar", 1400,
       Document("#side { position: sticky; top: 0; align-self: flex-start; width: 200px;"
                " height: 500px; background: " +
                    Hex(kSticky) + "; }",
                "<div style=\"display:flex\"><div id=\"side\" class=\"bar\">目录</div>" +
                    Cells(1000, 7000) + "</div>")},
      {"FixedSidebar", 1400,
       Document(
           "#side { position: fixed; top: 0; bottom: 0; left: 0; width: 180px;"
           " background: " +
               Hex(kSticky) + "; }",
           "<div id=\"side\" class=\"bar\">导航</div>" + Cells(1000, 7000, "margin-left:180px"))},
      {"HeaderShrinksOnScroll", 1024,
       Document("#head { position: fixed; top: 0; left: 0; right: 0; height: 120px;"
                " background: " +
                    Hex(kTopBar) + "; } #head.small { height: 50px; } body { padding-top: 120px; }",
                "<div id=\"head\" class=\"bar\">Banner</div>" + Cells(0, 6000) + kShrinkScript)},
      // Restyled with a transition once scrolled: a page that animates
      // nothing at its top, until the capture's scrolling starts one.
      {"HeaderShrinksWithATransition", 1024,
       Document("#head { position: fixed; top: 0; left: 0; right: 0; height: 120px;"
                " background: " +
                    Hex(kTopBar) +
                    "; transition: height 2s, background-color 2s; }"
                    " #head.small { height: 50px; background-color: #c00; }"
                    " body { padding-top: 120px; }",
                "<div id=\"head\" class=\"bar\">Banner</div>" + Cells(0, 6000) + kShrinkScript)},
      {"FirstSectionOneViewHigh", 1024,
       Document("section { height: 100vh; background: " + Hex(kSticky) + "; }",
                "<section class=\"bar\">Hero</section>" + Cells(0, 5000))},
      {"WidePageWithFixedBars", 1024,
       Document("", TopBar() + Cells(3000, 5000, "margin-top:56px") + BottomBar())},
      // Boxes the page itself scrolled show the engine's scroll indicator for a while.
      {"ScrolledBoxes", 1024,
       Document("pre { width: 400px; overflow: auto; margin: 16px; background: #eee; }"
                "nav { height: 200px; width: 200px; overflow-y: auto; }",
                "<pre id=\"code\">" + std::string(40, 'x') +
                    "const answer = computeTheAnswerToEverythingThatIsAskedOfIt(42);</pre>"
                    "<nav id=\"tree\">" +
                    Cells(200, 900) + "</nav>" + Cells(0, 4000) +
                    "<script>onload = () => { code.scrollLeft = 200; tree.scrollTop = 300; };"
                    "</script>")},
      // Panels fixed beyond the view until their button is pressed.
      {"OffScreenDrawers", 1024,
       Document(".drawer { position: fixed; top: 0; width: 240px; height: 100%; background: " +
                    Hex(kSticky) + "; }",
                Cells(0, 4000) +
                    "<aside class=\"drawer\" style=\"left:100%\">本页目录</aside>"
                    "<aside class=\"drawer\" style=\"right:0;transform:translateX(100%)\">菜单"
                    "</aside><aside class=\"drawer\" style=\"left:-240px\">导航</aside>")},
      // A box fixed in the view whose script renders it anew for each position.
      {"WidePageWithRenderedFixedBox", 1024,
       Document("#where { position: fixed; top: 80px; left: 300px; width: 200px; height: 40px;"
                " background: " +
                    Hex(kSticky) + "; }",
                "<div id=\"where\" class=\"bar\">x 0</div>" + Cells(3000, 3000) +
                    "<script>let last = 0; (function tick() {"
                    "  if (Math.round(scrollX) !== last) {"
                    "    last = Math.round(scrollX); const box = document.createElement('div');"
                    "    box.id = 'where'; box.className = 'bar'; box.textContent = 'x ' + last;"
                    "    document.getElementById('where').replaceWith(box);"
                    "  }"
                    "  requestAnimationFrame(tick); })();</script>")},
      // Stuck just above the view, so an observer can tell and restyle it.
      {"StickyHeaderAboveTheView", 1400,
       Document("#side { position: fixed; top: 0; bottom: 0; left: 0; width: 180px; background: " +
                    Hex(kSticky) +
                    "; } #head { position: sticky; top: -1px; height: 121px; z-index: 5;"
                    " background: " +
                    Hex(kTopBar) + "; } #head.stuck { height: 60px; }",
                "<div id=\"side\" class=\"bar\">导航</div><div style=\"margin-left:180px\">"
                "<div id=\"head\" class=\"bar\">标题</div><h1>第一节</h1>" +
                    Cells(1000, 7000) +
                    "</div><script>new IntersectionObserver(([e]) =>"
                    "  e.target.classList.toggle('stuck', e.intersectionRatio < 1),"
                    "  {threshold: [1]}).observe(document.getElementById('head'));</script>")},
      // A bar that takes room: the view shows it, so tiles are not copied
      // from the view.
      {"StyledScrollBar", 1024,
       Document("::-webkit-scrollbar { width: 14px; background: #ddd; }"
                " ::-webkit-scrollbar-thumb { background: #888; }",
                TopBar() + Cells(0, 5000))},
      {"PartsInsideAComponent", 1024, Document("", Component(Cells(0, 5000)))},
      {"WidePagePartsInsideAComponent", 1024, Document("", Component(Cells(3000, 5000)))},
      {"Combined", 1400,
       Document("section { height: 100vh; background: " + Hex(kSticky) +
                    "; } input { caret-color: red; }",
                TopBar() +
                    "<section class=\"bar\" style=\"padding-top:70px\">"
                    "<input autofocus value=\"x\"></section>" +
                    TopBar("sticky", 48) + Cells(0, 9000) + BottomBar())},
  };
}

// Each page equals the engine's own whole-document picture, and the page
// is left at its top with its styles and scroll handlers as they were.
TEST_P(FaithfulPage, EqualsTheEnginesWholeDocumentPicture) {
  const auto& [c, tiles] = GetParam();
  UseTiles(tiles);
  SetWidth(c.width);
  Show(c.html);
  const std::string before = engine().EvaluateScript("document.documentElement.outerHTML");
  engine().ScrollTo(0, 700);
  const Bitmap24 picture = CapturePage(engine());
  EXPECT_TRUE(SamePicture(picture, Reference()));
  EXPECT_EQ(Number("scrollY"), 0);
  EXPECT_EQ(FirstDifference(engine().EvaluateScript("document.documentElement.outerHTML"), before),
            "");
}

// A page's name, with "FromTheView" where the tiles are copied from it.
std::string PageCaseName(const ::testing::TestParamInfo<std::tuple<PageCase, Tiles>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Tiles::kFromTheView ? "FromTheView" : "");
}

// Every page both ways, but for those with a box the page scrolls (the
// component's code box, on load): a view that is not composited draws that
// box's fading scroll indicator into its snapshots as into what it shows,
// so its own whole-document picture there depends on the moment it is
// taken. Those are compared as the window draws them.
std::vector<std::tuple<PageCase, Tiles>> PagesBothWays() {
  std::vector<std::tuple<PageCase, Tiles>> cases;
  for (const PageCase& c : Pages()) {
    for (const Tiles tiles : kBothTileSources) {
      const bool scrolls_a_box = std::string(c.name).find("Component") != std::string::npos;
      if (tiles == Tiles::kFromTheView && scrolls_a_box) continue;
      cases.emplace_back(c, tiles);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, FaithfulPage, ::testing::ValuesIn(PagesBothWays()), PageCaseName);

// On a doubled display the same pages give the engine's picture in device
// pixels, but for a stray pixel of text.
// The display's scale is the process's.
ORVANTIS_OWN_PROCESS("FaithfulCapture.DoubledDisplayEqualsTheEnginesPictureToo");

TEST_F(FaithfulCapture, DoubledDisplayEqualsTheEnginesPictureToo) {
  DoubledDisplay doubled;
  if (!doubled.active()) GTEST_SKIP() << "needs an X11 display";
  for (const Tiles tiles : kBothTileSources) {
    UseTiles(tiles);
    for (const PageCase& c : Pages()) {
      const std::string name = c.name;
      if (name != "Combined" && name != "WidePageWithFixedBars" && name != "FixedSidebar") continue;
      SCOPED_TRACE(name + ", " + Named(tiles));
      SetWidth(c.width);
      Show(c.html);
      ASSERT_EQ(engine().DeviceScale(), 2);
      engine().ScrollTo(0, 700);
      const Bitmap24 picture = CapturePage(engine());
      // The bottom bar's text, drawn at its new place, may differ from the
      // engine's in a pixel of its anti-aliasing, by one level.
      EXPECT_TRUE(SamePicture(picture, Reference(), /*tolerance=*/2));
    }
  }
}

// A page that looks still is drawn without a settle pass and watched: the
// watch must count what the page does to itself, never the capture's own
// freezing, and a page with anything lazy or loading is not taken as still.
TEST_F(FaithfulCapture, WatchSeesOnlyThePagesOwnChanges) {
  const std::string reveal =
      "<div id=\"late\" style=\"margin-top:3000px;height:50px\"></div><script>"
      "new IntersectionObserver((entries) => { if (entries[0].isIntersecting)"
      "  entries[0].target.className = 'shown'; }).observe(document.getElementById('late'));"
      "</script>";
  const std::string ticking =
      "<p id=\"clock\">0</p><script>setInterval(() => {"
      "  const c = document.getElementById('clock'); c.textContent = +c.textContent + 1;"
      "}, 30);</script>";
  struct Case {
    const char* name;
    std::string html;
    bool still;    // what the watch says at the top
    bool changed;  // after scrolling through the page, if still
  } const cases[] = {
      {"fixed and sticky bars, static",
       Document("", TopBar() + TopBar("sticky", 48) + Cells(0, 6000) + BottomBar()), true, false},
      {"an image set to load lazily",
       Document("", Cells(0, 3000) + "<img loading=\"lazy\" width=\"40\" height=\"30\" src=\"" +
                        server_.Url("/slow.svg") + "\">"),
       false, false},
      {"content revealed when it comes into view", Document("", Cells(0, 1000) + reveal), true,
       true},
      {"a clock that ticks", Document("", ticking + Cells(0, 3000)), true, true},
      {"a header restyled by its scroll handler",
       Document("", "<div id=\"head\" class=\"bar\">Banner</div>" + Cells(0, 3000) + kShrinkScript),
       true, true},
  };
  server_.Add("/slow.svg", {.body = Svg(), .content_type = "image/svg+xml", .delay_ms = 300});
  SetWidth(1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.html);
    engine().ScrollTo(0, 0);
    ASSERT_EQ(engine().WatchStillPage(), c.still);
    if (!c.still) continue;
    engine().PrepareForCapture(ScrollHandlers::kLive);
    // The freezing itself restyled the bars: not a change of the page's.
    if (!c.changed) {
      EXPECT_FALSE(engine().PageChanged());
    }
    for (int top = 0; top <= 4500; top += 500) {
      engine().ScrollTo(0, top);
      engine().WaitForRendering();
    }
    RunFor(100);
    EXPECT_EQ(engine().PageChanged(), c.changed);
    // The same answer with the scroll that goes on to the next tile.
    bool changed = !c.changed;
    EXPECT_EQ(engine().CheckThenScrollTo(0, 0, changed), (ScrollPosition{0, 0}));
    EXPECT_EQ(changed, c.changed);
    engine().RestoreAfterCapture();
    EXPECT_TRUE(engine().PageChanged());  // the watch has ended
  }
}

// The scroll after a view is asked for before the view has come back (or
// once the view is copied): the view is the one where the page was, and the
// next one is where the page went.
TEST_F(FaithfulCapture, DrawThenScrollToDrawsWhereThePageWas) {
  for (const Tiles tiles : kBothTileSources) {
    SCOPED_TRACE(Named(tiles));
    UseTiles(tiles);
    SetWidth(1024);
    Show(Document("", Cells(0, 6000)));
    engine().PrepareForCapture(ScrollHandlers::kHeld);
    engine().ScrollTo(0, 1000);
    const Bitmap24 at_1000 = engine().DrawVisibleTile();
    engine().ScrollTo(0, 3000);
    const Bitmap24 at_3000 = engine().DrawVisibleTile();
    ASSERT_FALSE(SamePicture(at_1000, at_3000));
    for (const bool check : {false, true}) {
      SCOPED_TRACE(check ? "with the check" : "without");
      engine().ScrollTo(0, 1000);
      DrawnThenScrolled drawn = engine().DrawThenScrollTo(0, 3000, check);
      EXPECT_EQ(drawn.reached, (ScrollPosition{0, 3000}));
      EXPECT_EQ(drawn.page_changed, check);  // nothing is watched: a check says changed
      EXPECT_TRUE(SamePicture(drawn.view->TakeTile(), at_1000));
      EXPECT_EQ(Number("scrollY"), 3000);
      EXPECT_TRUE(SamePicture(engine().DrawVisibleTile(), at_3000));
    }
    engine().RestoreAfterCapture();
  }
}

// Lazy images from a server that answers each after 300 ms: loaded natively
// (loading="lazy") and by a script when they come into view. Every one
// must be in the picture, capture after capture; also on a page with only
// scripts that load lazily, which looks still until it is scrolled.
TEST_F(FaithfulCapture, LazyImagesAreNeverBlank) {
  constexpr int kImages = 18;
  constexpr int kSpacing = 700;
  server_.Add("/slow.svg", {.body = Svg(), .content_type = "image/svg+xml", .delay_ms = 300});
  // In turn: native lazy loading, an intersection observer, a scroll handler.
  const std::string script =
      "<script>const seen = new IntersectionObserver((entries) => {"
      "  for (const e of entries) if (e.isIntersecting) {"
      "    e.target.src = e.target.dataset.src; seen.unobserve(e.target); }"
      "});"
      "document.querySelectorAll('img.observed').forEach((img) => seen.observe(img));"
      "function show() {"
      "  document.querySelectorAll('img.scrolled:not([src])').forEach((img) => {"
      "    const r = img.getBoundingClientRect();"
      "    if (r.bottom > 0 && r.top < innerHeight) img.src = img.dataset.src; });"
      "}"
      "addEventListener('scroll', show); show();</script>";
  const char* const kinds[] = {
      "loading=\"lazy\" src=", "class=\"observed\" data-src=", "class=\"scrolled\" data-src="};
  for (const Tiles tiles : kBothTileSources) {
    UseTiles(tiles);
    SetWidth(1024);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + Named(tiles));
      // The middle round has no native lazy images.
      const int first_kind = round == 1 ? 1 : 0;
      std::string body;
      for (int i = 0; i < kImages; ++i) {
        // New addresses each round, so nothing comes from a cache.
        const std::string url =
            server_.Url("/slow.svg?" + std::to_string(round) + "-" + std::to_string(i));
        body += "<img width=\"400\" height=\"300\" style=\"position:absolute;left:50px;top:" +
                std::to_string(100 + i * kSpacing) + "px\" " +
                kinds[first_kind + i % (3 - first_kind)] + "\"" + url + "\">";
      }
      const int asked_before = server_.Requests("/slow.svg");
      Show(Document(
          "", "<div style=\"position:relative;height:" + std::to_string(200 + kImages * kSpacing) +
                  "px\">" + body + "</div>" + script));
      // Lazy indeed: what is out of view has not been asked for.
      EXPECT_LT(server_.Requests("/slow.svg") - asked_before, kImages / 2);
      const Bitmap24 picture = CapturePage(engine());
      for (int i = 0; i < kImages; ++i) {
        EXPECT_EQ(PixelOf(picture, 250, 100 + i * kSpacing + 150), kImage) << "image " << i;
      }
      EXPECT_TRUE(SamePicture(picture, Reference()));
    }
  }
}

// The document does not scroll; a box under a fixed header does. The picture
// is the page with that box at its whole height, the header once at its top.
TEST_F(FaithfulCapture, InnerScrollAreaIsUnrolled) {
  for (const Tiles tiles : kBothTileSources) {
    SCOPED_TRACE(Named(tiles));
    UseTiles(tiles);
    constexpr int kContent = 20000;
    SetWidth(1024);
    Show(
        Document("html, body { height: 100%; overflow: hidden; }"
                 "#main { position: absolute; top: 56px; bottom: 0; left: 0; right: 0;"
                 " overflow: auto; }",
                 TopBar("absolute") + "<div id=\"main\">" + Cells(900, kContent) + "</div>"));
    const Bitmap24 picture = CapturePage(engine());
    ASSERT_EQ(picture.height(), 56 + kContent);
    EXPECT_EQ(RunsOf(picture, 950, kTopBar), (std::vector<std::pair<int, int>>{{0, 56}}));
    for (int y = 50; y < kContent; y += 997) {
      for (int x = 50; x < 900; x += 211) {
        ASSERT_EQ(PixelOf(picture, x, 56 + y), PageColourAt(x, y)) << "at " << x << "," << y;
      }
    }
    // The page as it was: the box scrolls again, from its top.
    EXPECT_EQ(Number("document.scrollingElement.scrollHeight"), Number("innerHeight"));
    EXPECT_EQ(Number("document.getElementById('main').scrollHeight"), kContent);
    EXPECT_EQ(Number("document.getElementById('main').scrollTop"), 0);
  }
}

// A frame over the whole view whose own document scrolls is unrolled like a
// box: the picture is the frame's whole document, as if it were the page,
// and afterwards the frame scrolls again.
TEST_F(FaithfulCapture, FrameWhoseDocumentScrollsIsUnrolled) {
  for (const Tiles tiles : kBothTileSources) {
    SCOPED_TRACE(Named(tiles));
    UseTiles(tiles);
    constexpr int kContent = 9200;
    SetWidth(1024);
    server_.AddPage("/frame.html", Document("", Cells(900, kContent)));
    Show(
        Document("html, body { height: 100%; overflow: hidden; }"
                 "iframe { display: block; border: 0; width: 100%; height: 100%; }",
                 "<iframe src=\"/frame.html\"></iframe>"));
    const std::string frame = "document.querySelector('iframe')";
    const Bitmap24 picture = CapturePage(engine());
    EXPECT_EQ(Number(frame + ".contentDocument.scrollingElement.scrollHeight"), kContent);
    EXPECT_EQ(Number(frame + ".offsetHeight"), Number("innerHeight"));
    Show(Document("", Cells(900, kContent)));
    EXPECT_TRUE(SamePicture(picture, Reference()));
  }
}

// A notice fixed at the bottom of the view, over content that scrolls in a
// box: the picture is the page with that content in the flow, the notice
// once at its bottom, also when the content is wider than the view and when
// the notice is a component's part, in its shadow tree.
TEST_F(FaithfulCapture, FixedNoticeOverAnUnrolledAreaAppearsOnce) {
  for (const Tiles tiles : kBothTileSources) {
    SCOPED_TRACE(Named(tiles));
    UseTiles(tiles);
    const std::string notice_style =
        "position:fixed;bottom:0;left:16px;width:160px;height:40px;color:#fff;background:" +
        Hex(kBottomBar);
    const std::string notices[] = {
        "<div style=\"" + notice_style + "\">加载中…</div>",
        "<x-notice></x-notice><script>customElements.define('x-notice', class extends HTMLElement {"
        "  constructor() {"
        "    super();"
        "    this.attachShadow({mode: 'open'}).innerHTML = '<div style=\"" +
            notice_style +
            "\">加载中…</div>';"
            "  }"
            "});</script>",
    };
    SetWidth(1024);
    for (const std::string& notice : notices) {
      for (const int content_width : {900, 3000}) {
        SCOPED_TRACE(notice.substr(0, 10) + ", content " + std::to_string(content_width) +
                     " px wide");
        Show(
            Document("html, body { height: 100%; overflow: hidden; }"
                     "#main { position: absolute; top: 0; bottom: 0; left: 0; right: 0;"
                     " overflow: auto; }",
                     "<div id=\"main\">" + Cells(content_width, 6000) + "</div>" + notice));
        const Bitmap24 picture = CapturePage(engine());
        Show(Document("", Cells(content_width, 6000) + notice));
        EXPECT_TRUE(SamePicture(picture, Reference()));
      }
    }
  }
}

// A frameset whose main frame scrolls: the picture shows that frame's whole
// document at its place, the frames beside it once at the top, the frames
// below it after its end; afterwards the frameset is as it was.
TEST_F(FaithfulCapture, FramesetWithALongFrameIsUnrolled) {
  for (const Tiles tiles : kBothTileSources) {
    SCOPED_TRACE(Named(tiles));
    UseTiles(tiles);
    constexpr int kContent = 9200;
    SetWidth(1024);
    const auto filled = [](Rgb colour) {
      return Document("html, body { background: " + Hex(colour) + "; }", "");
    };
    server_.AddPage("/long.html", Document("", Cells(0, kContent)));
    server_.AddPage("/banner.html", filled(kTopBar));
    server_.AddPage("/nav.html", filled(kSticky));
    server_.AddPage("/footer.html", filled(kBottomBar));
    const auto frameset = [](const std::string& layout, const std::string& frames) {
      return "<!DOCTYPE html><html><frameset " + layout + " frameborder=\"0\" border=\"0\">" +
             frames + "</frameset></html>";
    };
    const std::string banner = "<frame src=\"/banner.html\">", nav = "<frame src=\"/nav.html\">",
                      main = "<frame src=\"/long.html\">", footer = "<frame src=\"/footer.html\">";
    // The same parts laid out as one document, given the view's height.
    const auto box = [](const std::string& size, Rgb colour) {
      return "<div style=\"" + size + ";background:" + Hex(colour) + "\"></div>";
    };
    struct Case {
      const char* name;
      std::string page;
      std::function<std::string(int)> flow;
    };
    const Case cases[] = {
        {"banner, main, footer", frameset("rows=\"80,*,40\"", banner + main + footer),
         [&](int) {
           return box("height:80px", kTopBar) + Cells(0, kContent) + box("height:40px", kBottomBar);
         }},
        {"nav beside main", frameset("cols=\"200,*\"", nav + main),
         [&](int view_height) {
           return "<div style=\"display:flex;align-items:flex-start\">" +
                  box("width:200px;flex:none;height:" + std::to_string(view_height) + "px",
                      kSticky) +
                  "<div style=\"flex:1\">" + Cells(0, kContent) + "</div></div>";
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Show(c.page);
      const std::string before = engine().EvaluateScript("document.documentElement.outerHTML");
      const Bitmap24 picture = CapturePage(engine());
      EXPECT_EQ(
          FirstDifference(engine().EvaluateScript("document.documentElement.outerHTML"), before),
          "");
      const int view_height = Number("innerHeight");
      Show(Document("", c.flow(view_height)));
      EXPECT_TRUE(SamePicture(picture, Reference()));
    }
  }
}

// After a capture through the window the view shows the page's top as the
// engine draws it, not the tiles the capture scrolled through.
TEST_F(FaithfulCapture, WindowShowsThePageAgainAfterACapture) {
  SetWidth(1024);
  Show(Document("", Cells(0, 20000)));
  // The screen is read back: another test's window over this one (tests
  // run side by side on one display) would show instead of the view.
  Gtk::Window& window = form();
  window.add_events(Gdk::VISIBILITY_NOTIFY_MASK);
  window.get_window()->raise();
  RunFor(200);
  bool obscured = false;
  sigc::connection watch =
      window.signal_visibility_notify_event().connect([&](GdkEventVisibility* e) {
        obscured = obscured || e->state != GDK_VISIBILITY_UNOBSCURED;
        return false;
      });
  TempDir folder;
  // The save dialog over the window does not count.
  EXPECT_EQ(CaptureInto(form(), folder.path() + "/page.bmp", [&] { obscured = false; }),
            std::vector<std::string>{});
  RunFor(500);
  watch.disconnect();
  if (obscured) GTEST_SKIP() << "another window covered this one";
  Gtk::Widget& view = engine().widget();
  const int width = view.get_allocated_width(), height = view.get_allocated_height();
  int x0 = 0, y0 = 0;
  view.translate_coordinates(*view.get_toplevel(), 0, 0, x0, y0);
  GdkPixbuf* screen =
      gdk_pixbuf_get_from_window(view.get_toplevel()->get_window()->gobj(), x0, y0, width, height);
  ASSERT_NE(screen, nullptr);
  const Bitmap24 drawn = engine().DrawVisibleTile();
  const guchar* pixels = gdk_pixbuf_get_pixels(screen);
  const int stride = gdk_pixbuf_get_rowstride(screen), channels = gdk_pixbuf_get_n_channels(screen);
  int wrong = 0;
  // Clear of the scroll indicator at the right edge.
  for (int y = 25; y < height - 25; y += 50) {
    for (int x = 25; x < width - 40; x += 50) {
      const guchar* p = pixels + size_t(y) * size_t(stride) + size_t(x) * size_t(channels);
      if (!(Rgb{p[0], p[1], p[2]} == PixelOf(drawn, x + kViewInset, y + kViewInset))) ++wrong;
    }
  }
  g_object_unref(screen);
  EXPECT_EQ(wrong, 0);
}

// Beyond the engine's own limit: each fixed part once, the content around
// them in place, at device scale 1 and 2 (the display's, hence alone).
ORVANTIS_OWN_PROCESS("FaithfulCapture.TallPageShowsEachFixedPartOnce");

TEST_F(FaithfulCapture, TallPageShowsEachFixedPartOnce) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    std::unique_ptr<DoubledDisplay> doubled;
    if (scale == 2) {
      doubled = std::make_unique<DoubledDisplay>();
      if (!doubled->active()) GTEST_SKIP() << "needs an X11 display";
    }
    for (const Tiles tiles : kBothTileSources) {
      SCOPED_TRACE(Named(tiles));
      UseTiles(tiles);
      SetWidth(1024);
      constexpr int kHeight = 36000;
      Show(Document("", TopBar() + Cells(900, kHeight, "margin-top:56px") + BottomBar()));
      ASSERT_EQ(engine().DeviceScale(), scale);
      const Bitmap24 picture = CapturePage(engine());
      ASSERT_EQ(picture.height(), (56 + kHeight) * scale);
      const int x = 950 * scale;  // right of the cells: only the bars have colour
      EXPECT_EQ(RunsOf(picture, x, kTopBar), (std::vector<std::pair<int, int>>{{0, 56 * scale}}));
      const int bottom = picture.height();
      EXPECT_EQ(RunsOf(picture, x, kBottomBar),
                (std::vector<std::pair<int, int>>{{bottom - 40 * scale, bottom}}));
      for (int y = 150; y < kHeight - 100; y += 1733) {
        ASSERT_EQ(PixelOf(picture, 450 * scale, (56 + y) * scale), PageColourAt(450, y)) << y;
      }
    }
  }
}

}  // namespace
}  // namespace orvantis::testing
