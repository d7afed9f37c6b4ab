#pragma once

#include "browser/engine.h"

namespace orvantis {

// One capture's hold on the page. However the capture ends (finished,
// failed, refused or stopped), the page is shown from its top edge again
// once the session ends, as it was before the grid started.
class CaptureSession {
 public:
  explicit CaptureSession(Engine& engine) : engine_(engine) {}
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

 private:
  Engine& engine_;
};

}  // namespace orvantis
