#include "capture/capture_session.h"

#include "capture/scroll_area_choice.h"

namespace orvantis {

void CaptureSession::UnrollScrollArea() {
  engine_.ScrollTo(0, 0);
  const int area = ChooseScrollArea(engine_.Measure(), engine_.FindScrollAreas());
  unrolled_ = area >= 0;
  if (unrolled_) engine_.UnrollScrollArea(area);
}

void CaptureSession::SettleAndHold(const std::function<void()>& check_stop,
                                   const SettleLimits& limits) {
  SettlePage(engine_, limits, check_stop);
  engine_.PrepareForCapture(ScrollHandlers::kHeld);
}

void CaptureSession::Prepare(const std::function<void()>& check_stop, const SettleLimits& limits) {
  UnrollScrollArea();
  SettleAndHold(check_stop, limits);
}

bool CaptureSession::PrepareWatched(const std::function<void()>& check_stop,
                                    const SettleLimits& limits) {
  UnrollScrollArea();
  if (engine_.WatchStillPage()) {
    // The watch counts only what the page does from here on.
    engine_.PrepareForCapture(ScrollHandlers::kLive);
    return true;
  }
  SettleAndHold(check_stop, limits);
  return false;
}

void CaptureSession::StartOver() {
  engine_.RestoreAfterCapture();
  unrolled_ = false;
  engine_.ScrollTo(0, 0);
}

CaptureSession::~CaptureSession() {
  if (after_ == PageAfterCapture::kDiscarded) {
    engine_.SetCapturing(false);
    return;
  }
  // Back at the top while the page's scroll handlers are still held, so
  // they never see the last tile's position; then everything as it was. A
  // failure here (a dead web process) must not hide the capture's own
  // outcome, which is already on its way to the caller.
  for (const auto& step : {+[](CaptureEngine& e) { e.ScrollTo(0, 0); },
                           +[](CaptureEngine& e) { e.RestoreAfterCapture(); },
                           +[](CaptureEngine& e) { e.ScrollTo(0, 0); }}) {
    try {
      step(engine_);
    } catch (...) {
    }
  }
  engine_.SetCapturing(false);
}

}  // namespace orvantis
