#pragma once

#include <functional>
#include <string>

#include "base/bitmap24.h"

namespace orvantis {

// Commands of the command-state event.
inline constexpr int kCommandNavigateForward = 1;
inline constexpr int kCommandNavigateBack = 2;

// Page content in a drawn view starts this many pixels right of and below
// the tile's top-left corner (the view's frame).
inline constexpr int kViewInset = 2;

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

// The embedded browser, as the rest of the program sees it. Calls that ask
// the engine something wait for its answer; a failure (no answer in time, a
// crashed web process, a value that is not a number) throws Error.
class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  virtual ~Engine() = default;

  virtual void Navigate(const std::string& address) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Refresh() = 0;
  // Stops loading the page; what has arrived stays shown.
  virtual void Stop() = 0;
  // Address of the shown page; empty when nothing is shown.
  virtual std::string LocationURL() = 0;
  // Whether an HTML document is shown (not an image, a text file or nothing).
  virtual bool HasHtmlDocument() = 0;

  virtual PageMetrics Measure() = 0;
  // Scrolls at once (no smooth scrolling), limited to the scrollable range,
  // and returns the position reached.
  virtual ScrollPosition ScrollTo(int left, int top) = 0;
  // Device pixels per CSS pixel of drawn views (2 on a doubled display).
  virtual int DeviceScale() = 0;
  // Draws the visible view into a new tile of (visible size + 2 * kViewInset)
  // device pixels, the page content at (kViewInset, kViewInset) and a frame
  // around it.
  virtual Bitmap24 DrawVisible() = 0;

  // Raised with (command, enabled) whenever back or forward may have changed.
  std::function<void(int command, bool enabled)> on_command_state_change;
  // Raised when a main-frame load has finished (successfully or not).
  std::function<void()> on_load_finished;
};

}  // namespace orvantis
