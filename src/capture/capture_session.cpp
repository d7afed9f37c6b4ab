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
  // A failure here (a dead web process) must not hide the capture's own
  // outcome, which is already on its way to the caller.
  try {
    engine_.RestoreAfterCapture();
  } catch (...) {
  }
  try {
    engine_.ScrollTo(0, 0);
  } catch (...) {
  }
}

}  // namespace orvantis
