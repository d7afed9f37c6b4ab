#pragma once

#include <algorithm>

#include "browser/forwarding_engine.h"

namespace orvantis {

// An engine whose page seems no taller than `max_height` CSS pixels, so a
// capture through it takes only the top of a long page: the picture is
// that high and the grid stops stepping there. Everything else passes to
// the engine underneath.
class HeightLimitedEngine final : public ForwardingEngine {
 public:
  HeightLimitedEngine(CaptureEngine& engine, int max_height)
      : ForwardingEngine(engine), max_height_(max_height) {}

  PageMetrics Measure() override {
    PageMetrics metrics = inner_.Measure();
    metrics.scroll_height = std::min(metrics.scroll_height, max_height_);
    return metrics;
  }

 private:
  int max_height_;
};

}  // namespace orvantis
