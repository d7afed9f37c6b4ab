#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/cookie_file.h"
#include "base/request_rules.h"
#include "browser/engine.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _JSCValue JSCValue;
typedef struct _GError GError;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _WebKitPrintOperation WebKitPrintOperation;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitNavigationAction WebKitNavigationAction;
typedef struct _WebKitAuthenticationRequest WebKitAuthenticationRequest;

namespace orvantis {

class PendingReply;

// Turns the web process sandbox on for every view created afterwards. Must
// run before the first WebKitEngine exists.
void EnableWebProcessSandbox();

// Has every web process started afterwards load the web process extension
// in `extensions_folder` (base/program_files.h: WebExtensionsFolder) with
// `rules` (its token is made here), and marks each address Navigate loads
// from then on as the captured one. Must run before the first WebKitEngine
// exists; the capture command calls it, the window never does.
void UseRequestRules(const std::string& extensions_folder, RequestRules rules);

// Starts the engine's network process, which every load goes through, now
// rather than with the first load; it needs neither the toolkit nor a
// display, so it can start while they do.
void StartNetworkProcess();

// From now on, every request of the pages (any host, the loopback one
// included) goes through the proxy at `proxy_address` ("http://host:port").
void SendRequestsThrough(const std::string& proxy_address);

// The page's environment, for every view of the process. Pages prefer a
// dark colour scheme when `dark` is true, a light one when false, and
// follow the toolkit's theme when it is empty; `reduced_motion` makes them
// see prefers-reduced-motion: reduce. Needs the toolkit started; call
// before the first view exists.
void SetPagePreferences(std::optional<bool> dark, bool reduced_motion);

// The language pages see (navigator.language, Accept-Language, the default
// of Intl): a tag such as "de-DE".
void SetPageLanguage(const std::string& tag);

// Hands `cookies` to the engine's cookie store, which every view shares,
// and returns once it holds them (Error after `timeout_ms`). A cookie
// without include_subdomains is kept for its host alone.
void AddCookies(const std::vector<Cookie>& cookies, int timeout_ms);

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
  std::unique_ptr<DrawnView> DrawVisible() override;
  void WaitForRendering() override;
  bool WaitForPendingContent(int timeout_ms) override;
  std::vector<ScrollArea> FindScrollAreas() override;
  std::vector<ElementBox> FindElementBoxes(const std::vector<std::string>& selectors,
                                           int scale) override;
  void UnrollAround(const std::string& selector) override;
  void UnrollScrollArea(int index) override;
  void PrepareForCapture(ScrollHandlers handlers) override;
  bool WatchStillPage() override;
  bool PageChanged() override;
  ScrollPosition CheckThenScrollTo(int left, int top, bool& page_changed) override;
  DrawnThenScrolled DrawThenScrollTo(int left, int top, bool check) override;
  void RestoreAfterCapture() override;

  // How many of the page's requests the request rules cancelled since its
  // captured address's request (UseRequestRules). Throws Error when the
  // page's web process extension does not answer.
  int BlockedRequests();

  // Sets how the browser names itself to pages; empty restores the default.
  void SetUserAgent(const std::string& user_agent);
  // The view no longer composites the page's layers for the screen; it
  // paints the page directly, which costs much less where compositing runs
  // in software (a virtual X server). Snapshots are painted the same either
  // way. Call before the first load.
  void DisableScreenCompositing();
  // Tiles are copied from what the view shows, once the page has handed it
  // a frame drawn where the page is, in place of a snapshot, which has the
  // page paint the view a second time. Needs DisableScreenCompositing, which
  // keeps that picture in plain memory.
  void CopyTilesFromView() { copies_tiles_ = true; }
  // Every page this view loads gets the capture's page functions as its
  // document ends loading, so that a capture's first call finds them there
  // instead of installing them then (a view kept for capturing).
  void AddCaptureModuleToEachPage();
  // Answers the HTTP basic and digest challenges of the host (and port) of
  // the address Navigate was given last with `user` and `password`; any
  // other challenge, and a second one after a failed answer, is refused
  // (the load goes on without a login, so the server's refusal is what it
  // gets). An empty `user` refuses every challenge: in place of the
  // engine's login form, which a view nobody sees would wait on.
  void SetCredentials(const std::string& user, const std::string& password);
  // Every page this view loads reads the moment `milliseconds` (since 1970)
  // from `new Date()` and `Date.now()`, in all its frames, from before its
  // own scripts run; its timers run on.
  void FreezeClock(int64_t milliseconds);
  // Whether a failed load shows the engine's error page (the default) or
  // leaves the view as it was.
  void SetErrorPagesShown(bool shown) { error_pages_shown_ = shown; }
  // Why the main-frame load that finished last failed, or empty when it
  // succeeded: the reason the error page gives (with the engine's own words
  // after it), or the HTTP status (400 and above) with its phrase. Complete
  // when on_load_finished runs.
  const std::string& LoadFailure() const { return load_failure_; }
  // Raised when a main-frame load starts.
  std::function<void()> on_load_started;
  // Raised when the page's web process ends (a crash, or killed): a load
  // under way then never finishes.
  std::function<void()> on_web_process_ended;
  void SetCapturing(bool capturing) override;

  // Runs `script` in the page and returns its result as text.
  std::string EvaluateScript(const std::string& script);
  // Runs `script` in the page for what it does; its value is not wanted, so
  // one the engine cannot hand back (an element, say) is no failure.
  void RunScript(const std::string& script);
  // Runs the expression `expression` in the page: whether its value is true
  // as a condition of the page's script would take it.
  bool EvaluateTruth(const std::string& expression);
  // Hides, without removing, the elements matching any of `selectors`, so
  // the page keeps its layout and height.
  void HideElements(const std::vector<std::string>& selectors);
  // The engine's own picture of the whole document (up to its surface
  // limit), for comparison with CapturePage in tests and benchmarks.
  Bitmap24 DrawFullDocument();
  // Ends the web process as a crash would: for a page that no longer
  // answers, and for checking the failure paths.
  void TerminateWebProcess();
  // How long a request to the web process is waited for before it fails
  // (default 30 s); a page whose scripts never return is given up after it.
  void SetReplyTimeout(int timeout_ms) { reply_timeout_ms_ = timeout_ms; }
  // Whether a request went unanswered (timed out, or the web process
  // ended): such a view is of no further use and should be replaced.
  bool StoppedAnswering() const { return stopped_answering_; }

 private:
  // Runs `script` in the script world `world` (nullptr: the page's own),
  // `address` naming it in the engine's messages; returns its value, or
  // nullptr with `error` set.
  JSCValue* Evaluate(const char* script, gssize length, const char* world, const char* address,
                     GError** error);
  // Calls the function `name` of the capture module (scripts/capture.js) in
  // the capture's script world with `arguments` (a JSON array), installing
  // the module first in a document that has none; returns its result once
  // its promise settles.
  JSCValue* CallCapture(const char* name, const std::string& arguments, int timeout_ms);
  // The same for a function that returns nothing.
  void RunCapture(const char* name, const std::string& arguments);
  // CallCapture in two halves, so that other requests can be sent between
  // them: the request, and the wait for its result.
  void StartCallCapture(const char* name, const std::string& arguments, PendingReply& reply);
  JSCValue* FinishCallCapture(const char* name, const std::string& arguments, PendingReply& reply,
                              int timeout_ms);
  // The reply of one call; null when the document has no capture module.
  JSCValue* AwaitCallCapture(PendingReply& reply, int timeout_ms);
  void RaiseCommandStates();
  // A new snapshot of `region`, checked to be an image surface; the caller
  // destroys it. Also in two halves: the request, and the wait for it.
  cairo_surface_t* Snapshot(int region);
  void StartSnapshot(int region, PendingReply& reply);
  cairo_surface_t* FinishSnapshot(PendingReply& reply);
  bool WebProcessGone() const { return web_process_gone_; }
  // What the view shows now, in device pixels.
  std::unique_ptr<DrawnView> CopyOfShownView();
  // Whether a tile may be copied from the view: copying is on, and the view
  // shows the page as it is, after a frame asked of the page if need be.
  bool ShowCurrentFrame();
  void NoteFrameShown(bool shown);
  // Waits for `reply`; during a capture, a page change ends the wait with
  // the page-changed error.
  GAsyncResult* AwaitReply(PendingReply& reply, int timeout_ms);
  // Throws the failure of a request, or the page-changed error when the
  // page changed during a capture.
  [[noreturn]] void ThrowFailure(const char* what, const GError* error) const;
  void ThrowIfPageChanged() const;

  // The page's own requests, answered here (webkit_engine_page.cpp).
  void ConnectPageRequests();
  void DisconnectPageRequests();
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, int type,
                                 gpointer self);
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean OnPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  void OpenHere(WebKitNavigationAction* action);
  static gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                 gpointer self);
  void NoteChallengeOrigin(const std::string& address);
  static void OnDownloadStarted(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self);
  // Addresses the user asked for (a click in the page, the address field);
  // only these may become downloads.
  void PermitDownloadOf(const std::string& address);
  bool DownloadPermitted(const std::string& address) const;
  void Refuse(const char* message);

  WebKitWebView* view_ = nullptr;
  Gtk::Widget* widget_ = nullptr;
  void NoteLoadFinished();
  void FailLoad(WebKitWebView* view, const char* address, const std::string& reason,
                const std::string& detail);

  bool web_process_gone_ = false;
  bool copies_tiles_ = false;
  // The view shows the page as it is: a frame came after the last request.
  bool shows_current_frame_ = false;
  // The page gave no frame, or cannot be copied, until prepared again.
  bool copies_stopped_ = false;
  int reply_timeout_ms_ = 30000;
  bool stopped_answering_ = false;
  bool error_pages_shown_ = true;
  std::string load_failure_;
  std::string loading_address_;  // of the main-frame load that started last
  bool capturing_ = false;
  bool page_changed_ = false;  // the main frame started another load while capturing
  std::unordered_set<std::string> download_permits_;
  // SetCredentials: the answer, and the host and port it is for (those of
  // the address navigated to last).
  std::string user_;
  std::string password_;
  bool answers_challenges_ = false;
  std::string challenge_host_;
  int challenge_port_ = 0;
};

}  // namespace orvantis
