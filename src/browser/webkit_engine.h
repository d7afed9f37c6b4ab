#pragma once

#include <gtkmm/widget.h>

#include <string>

#include "browser/engine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GVariant GVariant;

namespace orvantis {

// Turns the web process sandbox on for every view created afterwards. Must
// run before the first WebKitEngine exists.
void EnableWebProcessSandbox();

// The engine on WebKitGTK. Owns its web view; widget() is what the window
// packs. Replies of the web process are awaited inside the calling handler.
class WebKitEngine final : public Engine {
 public:
  WebKitEngine();
  ~WebKitEngine() override;

  Gtk::Widget& widget() { return *widget_; }

  void Navigate(const std::string& address) override;
  void GoBack() override;
  void GoForward() override;
  void Refresh() override;
  void Stop() override;
  std::string LocationURL() override;
  bool HasHtmlDocument() override;
  PageMetrics Measure() override;
  ScrollPosition ScrollTo(int left, int top) override;
  int DeviceScale() override;
  Bitmap24 DrawVisible() override;
  void WaitForRendering() override;
  bool WaitForPendingContent(int timeout_ms) override;
  std::vector<ScrollArea> FindScrollAreas() override;
  void UnrollScrollArea(int index) override;
  void PrepareForCapture() override;
  void RestoreAfterCapture() override;

  // Sets how the browser names itself to pages; empty restores the default.
  void SetUserAgent(const std::string& user_agent);
  // Whether a failed load shows the engine's error page (the default) or
  // leaves the view as it was.
  void SetErrorPagesShown(bool shown) { error_pages_shown_ = shown; }
  bool IsLoading();
  // Why the main-frame load that finished last failed, or empty when it
  // succeeded: the reason the error page gives (with the engine's own words
  // after it), or the HTTP status (400 and above) with its phrase. Complete
  // when on_load_finished runs.
  const std::string& LoadFailure() const { return load_failure_; }
  // Raised when a main-frame load starts.
  std::function<void()> on_load_started;

  // Runs `script` in the page and returns its result as text.
  std::string EvaluateScript(const std::string& script);
  // The engine's own picture of the whole document (up to its surface
  // limit), for comparison with CapturePage in tests and benchmarks.
  Bitmap24 DrawFullDocument();
  // Ends the web process as a crash would; for checking the failure paths.
  void TerminateWebProcess();

 private:
  // Runs `body` as an async function in the capture scripts' own world,
  // with `arguments` (a floating a{sv} or nullptr), and returns its result
  // as text once its promise settles.
  std::string CallCaptureScript(const char* body, GVariant* arguments, int timeout_ms);
  void RaiseCommandStates();
  Bitmap24 Snapshot(int region);
  bool WebProcessGone() const { return web_process_gone_; }

  WebKitWebView* view_ = nullptr;
  Gtk::Widget* widget_ = nullptr;
  void NoteLoadFinished();
  void FailLoad(WebKitWebView* view, const char* address, const std::string& reason,
                const std::string& detail);

  bool web_process_gone_ = false;
  bool error_pages_shown_ = true;
  std::string load_failure_;
  std::string requested_address_;  // by the last Navigate
};

}  // namespace orvantis
