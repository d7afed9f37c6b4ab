#include "capture/page_settle.h"

#include <algorithm>
#include <cstdint>

#include "capture/capture_grid.h"

namespace orvantis {

void SettlePage(CaptureEngine& engine, const SettleLimits& limits,
                const std::function<void()>& check_stop, const SettleClock& now) {
  const auto deadline = now() + limits.max_time;
  const int wait_ms = int(limits.content_wait.count());
  PageMetrics metrics = engine.Measure();
  // A whole view per step: every part of the page is in view once.
  const ScrollPosition step = StepFor(metrics, 0);
  const int step_x = std::max(1, step.left);
  const int step_y = std::max(1, step.top);

  // The drawing's own last position, so the pass ends where the drawing will.
  const int64_t deepest = int64_t(LastScrollPosition(metrics).top) + limits.max_growth;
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
      if (out_of_time || at.left < left || at.left >= LastScrollPosition(metrics).left) break;
      const int next = Advance(at.left, step_x);
      if (next <= at.left) break;
      left = next;
    }
    waited_here = false;
    if (out_of_time) break;
    // At the bottom (or stopped short of where the measurement said it
    // was), what arrives now may make the page longer: then go on.
    if (at.top < top || at.top >= LastScrollPosition(metrics).top) {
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
