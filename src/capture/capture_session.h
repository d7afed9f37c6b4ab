#pragma once

#include <functional>

#include "browser/capture_engine.h"
#include "capture/page_settle.h"

namespace orvantis {

// What becomes of the page when a capture ends.
enum class PageAfterCapture {
  // Its styles and scroll handlers as they were, shown from its top edge.
  kRestored,
  // Left as drawn, for a caller that loads another page straight after:
  // putting back a page nobody sees again costs a restyle of all of it.
  kDiscarded,
};

// One capture's hold on the page. Prepare() makes the page ready to be
// drawn tile by tile, and while the session lasts the engine knows a capture
// is drawing (CaptureEngine::SetCapturing: the page's dialogs are answered, a
// navigation stops the capture). However the capture ends (finished, failed,
// refused or stopped), the session's end puts the page's styles and scroll
// handlers back as they were and shows the page from its top edge again,
// unless the page is to be discarded.
class CaptureSession {
 public:
  explicit CaptureSession(CaptureEngine& engine,
                          PageAfterCapture after = PageAfterCapture::kRestored)
      : engine_(engine), after_(after) {
    engine_.SetCapturing(true);
  }
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // From the top of the page: when its content scrolls inside one area
  // (ChooseScrollArea), lays that area out at its whole height; lets lazy
  // content load (SettlePage); then freezes the page in the state it shows
  // at its top (CaptureEngine::PrepareForCapture). `check_stop` as in SettlePage.
  void Prepare(const std::function<void()>& check_stop, const SettleLimits& limits = {});
  // As Prepare, but a page that looks still (CaptureEngine::WatchStillPage) gets no
  // settle pass: it is frozen at once, its scroll handlers live and watched,
  // and true is returned; a drawing of it holds only if CaptureEngine::PageChanged
  // says no after the last tile (else StartOver and Prepare). Any other page
  // is prepared as Prepare does, and false is returned.
  bool PrepareWatched(const std::function<void()>& check_stop, const SettleLimits& limits = {});
  // Puts the page back as it was before any preparing, at its top.
  void StartOver();
  // Whether the last preparing laid an inner scroll area out at its whole height.
  bool unrolled() const { return unrolled_; }

 private:
  void UnrollScrollArea();
  // Lets lazy content load, then freezes the page with its scroll handlers held.
  void SettleAndHold(const std::function<void()>& check_stop, const SettleLimits& limits);

  CaptureEngine& engine_;
  const PageAfterCapture after_;
  bool unrolled_ = false;
};

}  // namespace orvantis
