#include "capture/capture_session.h"

namespace orvantis {

CaptureSession::~CaptureSession() {
  // A failure here (a dead web process) must not hide the capture's own
  // outcome, which is already on its way to the caller.
  try {
    engine_.ScrollTo(0, 0);
  } catch (...) {
  }
}

}  // namespace orvantis
