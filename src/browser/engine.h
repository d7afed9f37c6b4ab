#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browser/capture_engine.h"

namespace orvantis {

// Commands of the command-state event.
inline constexpr int kCommandNavigateForward = 1;
inline constexpr int kCommandNavigateBack = 2;

// The embedded browser, as the rest of the program sees it: what a capture
// needs of the page (CaptureEngine) and the navigation around it. Calls
// fail as CaptureEngine's do.
class Engine : public CaptureEngine {
 public:
  virtual void Navigate(const std::string& address) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Refresh() = 0;
  // Stops loading the page; what has arrived stays shown.
  virtual void Stop() = 0;
  // Address of the shown page; empty when nothing is shown.
  virtual std::string LocationURL() = 0;
  // Whether an HTML document is shown (not an image, a text file or nothing).
  virtual bool HasHtmlDocument() = 0;

  // Asked where to save a download the user started by a click in the page
  // (or by loading its address), with the suggested name already made safe
  // (SafeDownloadName); returns the chosen path, or nullopt to refuse. A
  // path that exists was confirmed for replacing. Unset: downloads are
  // refused.
  std::function<std::optional<std::string>(const std::string& safe_name)> on_download_requested;
  // Raised with a message when the page is refused something it started on
  // its own: a download, a new window.
  std::function<void(const std::string& message)> on_page_refused;

  // Raised with (command, enabled) whenever back or forward may have changed.
  std::function<void(int command, bool enabled)> on_command_state_change;
  // Raised when a main-frame load has finished (successfully or not).
  std::function<void()> on_load_finished;
};

}  // namespace orvantis
