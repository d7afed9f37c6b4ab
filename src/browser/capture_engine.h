#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmap24.h"

namespace orvantis {

// Page content in a drawn view starts this many pixels right of and below
// the tile's top-left corner (the view's frame).
inline constexpr int kViewInset = 2;

// A view as the engine drew it, held until it is made into a tile. Making
// the tile asks nothing of the engine, so it may run on another thread than
// the one that talks to the engine, while the engine draws the next view.
class DrawnView {
 public:
  DrawnView() = default;
  DrawnView(const DrawnView&) = delete;
  DrawnView& operator=(const DrawnView&) = delete;
  virtual ~DrawnView() = default;

  // The tile of (visible size + 2 * kViewInset) device pixels, the page
  // content at (kViewInset, kViewInset) and a frame around it. Called once,
  // on any one thread; the view is released on the thread that drew it.
  virtual Bitmap24 TakeTile() = 0;
};

// A view already made into its tile.
class ReadyView final : public DrawnView {
 public:
  explicit ReadyView(Bitmap24 tile) : tile_(std::move(tile)) {}
  Bitmap24 TakeTile() override { return std::move(tile_); }

 private:
  Bitmap24 tile_;
};

// Measurements of the shown page, in CSS pixels, from the document's
// scrolling element.
struct PageMetrics {
  int scroll_width = 0;  // whole page
  int scroll_height = 0;
  int visible_width = 0;  // the visible area, scroll bars included
  int visible_height = 0;
  int scroll_left = 0;  // scroll position
  int scroll_top = 0;
  int scrollbar_width = 0;  // the vertical scroll bar's width (0 when overlaid)
};

struct ScrollPosition {
  int left = 0;
  int top = 0;
  bool operator==(const ScrollPosition&) const = default;
};

// An element of the page that scrolls its own content vertically, as seen at
// the top of the page, in CSS pixels.
struct ScrollArea {
  int64_t covered_area = 0;  // of the visible area
  int scroll_height = 0;     // its whole content
  int client_height = 0;     // the part it shows
};

// An element's border box in device pixels of the whole document, from its
// top left corner, the edges rounded outwards; empty for an element that is
// not laid out.
struct ElementBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const ElementBox&) const = default;
};

// A view drawn, and where the scroll after it got to.
struct DrawnThenScrolled {
  std::unique_ptr<DrawnView> view;
  ScrollPosition reached;
  bool page_changed = false;  // what the check before the scroll said, if asked
};

// Whether the page's own scroll handlers run while a capture draws it.
enum class ScrollHandlers {
  kHeld,  // they never see the capture's scrolling: the page stays as at its top
  kLive,  // they run, so a watch (CaptureEngine::WatchStillPage) sees what they do
};

// What a capture needs of the page: measuring, scrolling and drawing it,
// and holding it still meanwhile. Calls that ask the engine something wait
// for its answer; a failure (no answer in time, a crashed web process, a
// value that is not a number) throws Error. The browser (Engine) is one;
// wrappers (ForwardingEngine) and the tests' fake page are others.
class CaptureEngine {
 public:
  CaptureEngine() = default;
  CaptureEngine(const CaptureEngine&) = delete;
  CaptureEngine& operator=(const CaptureEngine&) = delete;
  virtual ~CaptureEngine() = default;

  virtual PageMetrics Measure() = 0;
  // Scrolls at once (no smooth scrolling), limited to the scrollable range,
  // and returns the position reached.
  virtual ScrollPosition ScrollTo(int left, int top) = 0;
  // Device pixels per CSS pixel of drawn views (2 on a doubled display).
  virtual int DeviceScale() = 0;
  // Draws the visible view; its tile is made later (DrawnView::TakeTile).
  virtual std::unique_ptr<DrawnView> DrawVisible() = 0;
  // Draws the visible view and makes its tile at once.
  Bitmap24 DrawVisibleTile() { return DrawVisible()->TakeTile(); }

  // -- Holding the page still for a capture. An engine without page scripts
  // has nothing to wait for or prepare, so these do nothing by default.

  // Waits, at most about half a second, until the page has drawn a
  // frame at its scroll position, so its scroll handlers and lazy loaders
  // have seen that position.
  virtual void WaitForRendering() {}
  // Waits at most `timeout_ms` for the page's images that are being loaded
  // and for its web fonts; returns whether all of them arrived.
  virtual bool WaitForPendingContent(int /*timeout_ms*/) { return true; }
  // The elements that scroll their own content, the largest part of the
  // visible area first.
  virtual std::vector<ScrollArea> FindScrollAreas() { return {}; }
  // Lays out area `index` of the last FindScrollAreas at its whole height,
  // with its ancestors, so the document scrolls through its content.
  virtual void UnrollScrollArea(int /*index*/) {}
  // Freezes the page as it shows now, which should be its top: pauses
  // animations, transitions and the caret, keeps the page's own scroll
  // handlers from restyling it (unless `handlers` is kLive), places sticky
  // elements at their place in the flow and fixed ones on the whole document
  // (at its top, or its bottom if fixed to the bottom of the view), as the
  // engine draws a whole document. No other element moves.
  virtual void PrepareForCapture(ScrollHandlers handlers) { (void)handlers; }
  // On a page frozen with live scroll handlers: when the page looks still
  // (loaded, its fonts in, no image loading, nothing set to load lazily),
  // starts watching it for any change it makes to itself and returns true.
  // Such a page can be drawn without a settle pass first, if PageChanged
  // still says no after the last tile. An engine without page scripts has
  // nothing to watch and says no.
  virtual bool WatchStillPage() { return false; }
  // Whether the watched page has changed its document or its size, or
  // started loading an image, since WatchStillPage (true when none is watched).
  virtual bool PageChanged() { return true; }
  // PageChanged, then ScrollTo: a watched page is checked after each tile
  // on the way to the next one, in one request where the engine can.
  virtual ScrollPosition CheckThenScrollTo(int left, int top, bool& page_changed) {
    page_changed = PageChanged();
    return ScrollTo(left, top);
  }
  // DrawVisible, then ScrollTo (CheckThenScrollTo when `check`). Where the
  // engine can, the scroll is asked for before the view has come back: the
  // page draws the view where it is, then scrolls while the view travels.
  virtual DrawnThenScrolled DrawThenScrollTo(int left, int top, bool check) {
    DrawnThenScrolled done;
    done.view = DrawVisible();
    done.reached = check ? CheckThenScrollTo(left, top, done.page_changed) : ScrollTo(left, top);
    return done;
  }
  // The boxes of the elements matching each of `selectors` in turn, in
  // document order, as the page is laid out now, at `scale` device pixels a
  // CSS pixel. Throws Error naming a selector the page cannot read. An
  // engine without page scripts finds none.
  virtual std::vector<ElementBox> FindElementBoxes(const std::vector<std::string>& selectors,
                                                   int scale) {
    (void)selectors;
    (void)scale;
    return {};
  }
  // Lays out each box around the first element matching `selector` that
  // scrolls its content at its whole height, as UnrollScrollArea does, so
  // that all of the element is in the document; undone by
  // RestoreAfterCapture. Nothing when no element matches.
  virtual void UnrollAround(const std::string& selector) { (void)selector; }
  // Undoes PrepareForCapture and UnrollScrollArea and ends a watch; harmless
  // when nothing was done. Leaves the scroll position as it is.
  virtual void RestoreAfterCapture() {}
  // While on, a capture is drawing the page: the page's alert, confirm,
  // prompt and before-unload asks are answered without the user (dismissed,
  // refused, left), its print requests and downloads are refused, and once
  // the main frame starts loading another document (a link, a script, a
  // reload) every further call throws Error(texts::kPageChangedDuringCapture)
  // until it is turned off, so no picture mixes two pages.
  virtual void SetCapturing(bool capturing) { (void)capturing; }
};

}  // namespace orvantis
