#pragma once

// A CaptureEngine without a browser, for tests that need a page to scroll,
// measure and draw. The page is a synthetic pattern whose every device pixel has a
// colour derived from its page coordinates (ColourAt), so a test can tell
// exactly where any pixel of a joined picture came from.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmap24.h"
#include "base/error.h"
#include "browser/capture_engine.h"

namespace orvantis::testing {

struct Bgr {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  bool operator==(const Bgr&) const = default;
};

// Colour of the page at device pixel (x, y) (CSS pixel times the scale).
// Blue and green are the low bytes of x and y; red holds bits 8-10 of x and
// 8-12 of y. So every pixel is unique on a page up to 2048 x 8192 device
// pixels, and beyond that any shift of less than 2048 across or 8192 down
// still changes the colour.
inline Bgr ColourAt(int64_t x, int64_t y) {
  return {uint8_t(x & 255), uint8_t(y & 255), uint8_t(((x >> 8) & 7) | (((y >> 8) & 31) << 3))};
}

inline Bgr PixelAt(const Bitmap24& image, int x, int y) {
  const uint8_t* p = image.row(y) + size_t(x) * 3;
  return {p[0], p[1], p[2]};
}

inline void SetPixel(Bitmap24& image, int x, int y, Bgr colour) {
  uint8_t* p = image.row(y) + size_t(x) * 3;
  p[0] = colour.blue;
  p[1] = colour.green;
  p[2] = colour.red;
}

// The frame around a drawn view and classic scroll bars, as the fake draws
// them. Tests can look for these where page content belongs.
inline constexpr Bgr kFrameColour{0x80, 0x80, 0x80};
inline constexpr Bgr kScrollbarColour{0x30, 0xC0, 0x30};

class FakeEngine : public CaptureEngine {
 public:
  struct Options {
    // The page's own size in CSS pixels.
    int page_width = 800;
    int page_height = 600;
    // The visible area in CSS pixels, scroll bars included.
    int view_width = 800;
    int view_height = 600;
    int device_scale = 1;
    // Thickness of classic scroll bars; 0 means overlaid ones. A bar appears
    // only when the page overflows in its direction, as in a browser.
    int scrollbar_width = 0;
    // Report the scroll size as at least the area inside the scroll bars,
    // as a browser does for the root element. Off: report the page size as
    // given, even when it is smaller than the view.
    bool stretch_to_view = true;
    // Endless scrolling: each scroll that reaches the bottom makes the page
    // this much taller, as if more content had loaded.
    int grow_by = 0;
    // A page that resists scrolling: each ScrollTo moves at most this far
    // along each axis from where the page is; 0 means no limit.
    int max_scroll_distance = 0;
    // Measure() reports the page this much larger in each direction than
    // it can scroll, like a page whose measured size counts space the
    // browser does not scroll into.
    int measure_extra = 0;
    // Measure() throws Error.
    bool fail_measure = false;
    // DrawVisible() throws Error from this draw on (1 = the first); 0 never.
    int fail_draw_from = 0;
    // What FindScrollAreas() reports, and the page's height once an area is
    // unrolled (UnrollScrollArea); 0 leaves the height as it is.
    std::vector<ScrollArea> scroll_areas;
    int unrolled_height = 0;
    // Whether WatchStillPage() finds the page still, and from which draw on
    // (1 = the first) the watched page has changed itself; 0 never.
    bool still = false;
    int changes_from_draw = 0;
    // The boxes of the elements each selector matches, in CSS pixels of the
    // page (FindElementBoxes scales them), and the page's height once
    // UnrollAround has laid out the box around a selector's element (0
    // leaves it).
    std::map<std::string, std::vector<ElementBox>> element_boxes;
    int unrolled_around_height = 0;
  };

  FakeEngine() : FakeEngine(Options{}) {}
  explicit FakeEngine(const Options& options) : options_(options) {}

  // -- What tests inspect and adjust.
  Options& options() { return options_; }
  ScrollPosition position() const { return position_; }
  int scroll_count() const { return scroll_count_; }
  int measure_count() const { return measure_count_; }
  int draw_count() const { return int(draws_.size()); }
  // Where each DrawVisible() was drawn, in order.
  const std::vector<ScrollPosition>& draws() const { return draws_; }
  // Whether a capture holds the page (SetCapturing).
  bool capturing() const { return capturing_; }
  // Every position a ScrollTo reached, in order.
  const std::vector<ScrollPosition>& scrolls() const { return scrolls_; }
  // The preparation calls in order: "frame", "content", "find areas",
  // "unroll N", "prepare", "restore", and "draw" for each drawn tile.
  const std::vector<std::string>& calls() const { return calls_; }

  bool HasVerticalBar() const { return Bars().vertical; }
  bool HasHorizontalBar() const { return Bars().horizontal; }
  // The area of the view not covered by scroll bars, in CSS pixels.
  int ClientWidth() const { return options_.view_width - (Bars().vertical ? Bar() : 0); }
  int ClientHeight() const { return options_.view_height - (Bars().horizontal ? Bar() : 0); }
  int ScrollWidth() const {
    return options_.stretch_to_view ? std::max(options_.page_width, ClientWidth())
                                    : options_.page_width;
  }
  int ScrollHeight() const {
    return options_.stretch_to_view ? std::max(options_.page_height, ClientHeight())
                                    : options_.page_height;
  }
  // The furthest the page can scroll right now.
  ScrollPosition MaxScroll() const {
    return {std::max(0, ScrollWidth() - ClientWidth()),
            std::max(0, ScrollHeight() - ClientHeight())};
  }

  // -- CaptureEngine.
  PageMetrics Measure() override {
    ++measure_count_;
    if (options_.fail_measure) throw Error("测量页面失败（测试）");
    PageMetrics m;
    m.scroll_width = ScrollWidth() + options_.measure_extra;
    m.scroll_height = ScrollHeight() + options_.measure_extra;
    m.visible_width = options_.view_width;
    m.visible_height = options_.view_height;
    m.scroll_left = position_.left;
    m.scroll_top = position_.top;
    // Like the view's width less the client width: 0 without a vertical bar.
    m.scrollbar_width = Bars().vertical ? Bar() : 0;
    return m;
  }

  ScrollPosition ScrollTo(int left, int top) override {
    ++scroll_count_;
    const ScrollPosition max = MaxScroll();
    ScrollPosition wanted{std::clamp(left, 0, max.left), std::clamp(top, 0, max.top)};
    if (const int limit = options_.max_scroll_distance; limit > 0) {
      wanted.left = std::clamp(wanted.left, position_.left - limit, position_.left + limit);
      wanted.top = std::clamp(wanted.top, position_.top - limit, position_.top + limit);
    }
    position_ = wanted;
    scrolls_.push_back(wanted);
    if (options_.grow_by > 0 && position_.top == max.top) {
      options_.page_height += options_.grow_by;
    }
    return position_;
  }

  int DeviceScale() override { return options_.device_scale; }

  void WaitForRendering() override { calls_.push_back("frame"); }
  bool WaitForPendingContent(int) override {
    calls_.push_back("content");
    return true;
  }
  std::vector<ScrollArea> FindScrollAreas() override {
    calls_.push_back("find areas");
    return options_.scroll_areas;
  }
  void UnrollScrollArea(int index) override {
    calls_.push_back("unroll " + std::to_string(index));
    if (options_.unrolled_height > 0) options_.page_height = options_.unrolled_height;
  }
  void PrepareForCapture(ScrollHandlers handlers) override {
    calls_.push_back(handlers == ScrollHandlers::kHeld ? "prepare" : "prepare live");
  }
  bool WatchStillPage() override {
    calls_.push_back("watch");
    watching_ = options_.still;
    return watching_;
  }
  bool PageChanged() override {
    return !watching_ ||
           (options_.changes_from_draw > 0 && draw_count() >= options_.changes_from_draw);
  }
  std::vector<ElementBox> FindElementBoxes(const std::vector<std::string>& selectors,
                                           int scale) override {
    std::vector<ElementBox> found;
    for (const std::string& selector : selectors) {
      const auto boxes = options_.element_boxes.find(selector);
      if (boxes == options_.element_boxes.end()) continue;
      for (const ElementBox& box : boxes->second) {
        found.push_back({box.left * scale, box.top * scale, box.right * scale, box.bottom * scale});
      }
    }
    return found;
  }
  void UnrollAround(const std::string& selector) override {
    calls_.push_back("unroll around " + selector);
    if (options_.unrolled_around_height > 0) options_.page_height = options_.unrolled_around_height;
  }
  void SetCapturing(bool capturing) override { capturing_ = capturing; }
  void RestoreAfterCapture() override {
    calls_.push_back("restore");
    watching_ = false;
  }

  // A tile of (view + 2 * kViewInset) device pixels: a grey frame, the page
  // pattern inside the client area and scroll bars where the page has them.
  std::unique_ptr<DrawnView> DrawVisible() override {
    draws_.push_back(position_);
    calls_.push_back("draw");
    if (options_.fail_draw_from > 0 && draw_count() >= options_.fail_draw_from) {
      throw Error("绘制页面失败（测试）");
    }
    const int scale = options_.device_scale;
    const int view_w = options_.view_width * scale;
    const int view_h = options_.view_height * scale;
    const int client_w = ClientWidth() * scale;
    const int client_h = ClientHeight() * scale;
    const int64_t origin_x = int64_t(position_.left) * scale;
    const int64_t origin_y = int64_t(position_.top) * scale;

    Bitmap24 tile(view_w + 2 * kViewInset, view_h + 2 * kViewInset);
    for (int y = 0; y < tile.height(); ++y) {
      for (int x = 0; x < tile.width(); ++x) {
        const int vx = x - kViewInset;
        const int vy = y - kViewInset;
        Bgr colour = kFrameColour;
        if (vx >= 0 && vy >= 0 && vx < view_w && vy < view_h) {
          colour = vx < client_w && vy < client_h ? ColourAt(origin_x + vx, origin_y + vy)
                                                  : kScrollbarColour;
        }
        SetPixel(tile, x, y, colour);
      }
    }
    return std::make_unique<ReadyView>(std::move(tile));
  }

 private:
  struct BarState {
    bool vertical = false;
    bool horizontal = false;
  };

  int Bar() const { return options_.scrollbar_width; }

  // One bar can make the other necessary by taking room from the page.
  BarState Bars() const {
    BarState bars;
    if (Bar() <= 0) return bars;
    const Options& o = options_;
    bars.vertical = o.page_height > o.view_height;
    bars.horizontal = o.page_width > o.view_width - (bars.vertical ? Bar() : 0);
    if (bars.horizontal && !bars.vertical) bars.vertical = o.page_height > o.view_height - Bar();
    return bars;
  }

  Options options_;
  ScrollPosition position_;
  int scroll_count_ = 0;
  int measure_count_ = 0;
  std::vector<ScrollPosition> draws_;
  std::vector<std::string> calls_;
  bool watching_ = false;
  bool capturing_ = false;
  std::vector<ScrollPosition> scrolls_;
};

}  // namespace orvantis::testing
