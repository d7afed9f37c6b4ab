#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "browser/engine.h"

namespace orvantis {

// An engine whose page seems no taller than `max_height` CSS pixels, so a
// capture through it takes only the top of a long page: the picture is
// that high and the grid stops stepping there. Everything else passes to
// the engine underneath.
class HeightLimitedEngine final : public Engine {
 public:
  HeightLimitedEngine(Engine& engine, int max_height) : engine_(engine), max_height_(max_height) {}

  void Navigate(const std::string& address) override { engine_.Navigate(address); }
  void GoBack() override { engine_.GoBack(); }
  void GoForward() override { engine_.GoForward(); }
  void Refresh() override { engine_.Refresh(); }
  void Stop() override { engine_.Stop(); }
  std::string LocationURL() override { return engine_.LocationURL(); }
  bool HasHtmlDocument() override { return engine_.HasHtmlDocument(); }
  PageMetrics Measure() override {
    PageMetrics metrics = engine_.Measure();
    metrics.scroll_height = std::min(metrics.scroll_height, max_height_);
    return metrics;
  }
  ScrollPosition ScrollTo(int left, int top) override { return engine_.ScrollTo(left, top); }
  int DeviceScale() override { return engine_.DeviceScale(); }
  Bitmap24 DrawVisible() override { return engine_.DrawVisible(); }
  void WaitForRendering() override { engine_.WaitForRendering(); }
  bool WaitForPendingContent(int timeout_ms) override {
    return engine_.WaitForPendingContent(timeout_ms);
  }
  std::vector<ScrollArea> FindScrollAreas() override { return engine_.FindScrollAreas(); }
  void UnrollScrollArea(int index) override { engine_.UnrollScrollArea(index); }
  void PrepareForCapture() override { engine_.PrepareForCapture(); }
  void RestoreAfterCapture() override { engine_.RestoreAfterCapture(); }

 private:
  Engine& engine_;
  int max_height_;
};

}  // namespace orvantis
