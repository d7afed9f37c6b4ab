#include "capture/page_settle.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace orvantis {

namespace {

int Advance(int position, int step) {
  return int(std::min<int64_t>(int64_t(position) + step, INT_MAX));
}

// The last scroll positions the page allows, guessed from a measurement (a
// classic scroll bar may hide a little more; a step too many does not move).
ScrollPosition LastPosition(const PageMetrics& m) {
  return {std::max(0, m.scroll_width - (m.visible_width - m.scrollbar_width)),
          std::max(0, m.scroll_height - (m.visible_height - m.scrollbar_width))};
}

}  // namespace

void SettlePage(Engine& engine, const SettleLimits& limits, const std::function<void()>& check_stop,
                const SettleClock& now) {
  const auto deadline = now() + limits.max_time;
  const int wait_ms = int(limits.content_wait.count());
  PageMetrics metrics = engine.Measure();
  // A whole view per step: every part of the page is in view once.
  const int step_x = std::max(1, metrics.visible_width - metrics.scrollbar_width);
  const int step_y = std::max(1, metrics.visible_height - metrics.scrollbar_width);

  const int64_t deepest = int64_t(LastPosition(metrics).top) + limits.max_growth;
  int top = 0;
  bool waited_here = false;
  for (;;) {
    ScrollPosition at{};
    bool out_of_time = false;
    for (int left = 0;;) {
      if (check_stop) check_stop();
      at = engine.ScrollTo(left, top);
      engine.WaitForRendering();
      out_of_time = now() >= deadline;
      // Stopped short of where it was sent: the row's end.
      if (out_of_time || at.left < left || at.left >= LastPosition(metrics).left) break;
      const int next = Advance(at.left, step_x);
      if (next <= at.left) break;
      left = next;
    }
    waited_here = false;
    if (out_of_time) break;
    // At the bottom (or stopped short of where the measurement said it
    // was), what arrives now may make the page longer: then go on.
    if (at.top < top || at.top >= LastPosition(metrics).top) {
      engine.WaitForPendingContent(wait_ms);
      waited_here = true;
      const int height_before = metrics.scroll_height;
      metrics = engine.Measure();
      if (metrics.scroll_height <= height_before || now() >= deadline) break;
    }
    const int next = Advance(at.top, step_y);
    if (next > deepest || next <= at.top) break;
    top = next;
  }
  if (!waited_here) engine.WaitForPendingContent(wait_ms);
  engine.ScrollTo(0, 0);
  engine.WaitForRendering();
}

}  // namespace orvantis
