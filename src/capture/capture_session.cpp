#include "capture/capture_session.h"

#include "capture/scroll_area_choice.h"

namespace orvantis {

void CaptureSession::Prepare(const std::function<void()>& check_stop, const SettleLimits& limits) {
  engine_.ScrollTo(0, 0);
  const int area = ChooseScrollArea(engine_.Measure(), engine_.FindScrollAreas());
  if (area >= 0) engine_.UnrollScrollArea(area);
  SettlePage(engine_, limits, check_stop);
  engine_.PrepareForCapture();
}

CaptureSession::~CaptureSession() {
  // Back at the top while the page's scroll handlers are still held, so
  // they never see the last tile's position; then everything as it was. A
  // failure here (a dead web process) must not hide the capture's own
  // outcome, which is already on its way to the caller.
  for (const auto& step :
       {+[](Engine& e) { e.ScrollTo(0, 0); }, +[](Engine& e) { e.RestoreAfterCapture(); },
        +[](Engine& e) { e.ScrollTo(0, 0); }}) {
    try {
      step(engine_);
    } catch (...) {
    }
  }
  engine_.SetCapturing(false);
}

}  // namespace orvantis
