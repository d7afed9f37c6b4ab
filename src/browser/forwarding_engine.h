#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browser/capture_engine.h"

namespace orvantis {

// A capture engine that passes every call to the one underneath, for
// wrappers that change or watch a few calls of a capture and override only
// those. Every call of the interface is passed on here, so a wrapper never
// drops one that is added later; one that watches the drawing overrides
// DrawThenScrollTo as well as DrawVisible.
class ForwardingEngine : public CaptureEngine {
 public:
  explicit ForwardingEngine(CaptureEngine& inner) : inner_(inner) {}

  PageMetrics Measure() override { return inner_.Measure(); }
  ScrollPosition ScrollTo(int left, int top) override { return inner_.ScrollTo(left, top); }
  int DeviceScale() override { return inner_.DeviceScale(); }
  std::unique_ptr<DrawnView> DrawVisible() override { return inner_.DrawVisible(); }
  void WaitForRendering() override { inner_.WaitForRendering(); }
  bool WaitForPendingContent(int timeout_ms) override {
    return inner_.WaitForPendingContent(timeout_ms);
  }
  std::vector<ScrollArea> FindScrollAreas() override { return inner_.FindScrollAreas(); }
  void UnrollScrollArea(int index) override { inner_.UnrollScrollArea(index); }
  void PrepareForCapture(ScrollHandlers handlers) override { inner_.PrepareForCapture(handlers); }
  bool WatchStillPage() override { return inner_.WatchStillPage(); }
  bool PageChanged() override { return inner_.PageChanged(); }
  ScrollPosition CheckThenScrollTo(int left, int top, bool& page_changed) override {
    return inner_.CheckThenScrollTo(left, top, page_changed);
  }
  DrawnThenScrolled DrawThenScrollTo(int left, int top, bool check) override {
    return inner_.DrawThenScrollTo(left, top, check);
  }
  std::vector<ElementBox> FindElementBoxes(const std::vector<std::string>& selectors,
                                           int scale) override {
    return inner_.FindElementBoxes(selectors, scale);
  }
  void UnrollAround(const std::string& selector) override { inner_.UnrollAround(selector); }
  void RestoreAfterCapture() override { inner_.RestoreAfterCapture(); }
  void SetCapturing(bool capturing) override { inner_.SetCapturing(capturing); }

 protected:
  CaptureEngine& inner_;
};

}  // namespace orvantis
