#include "browser/webkit_engine.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <sstream>
#include <vector>

#include "base/error.h"
#include "base/glib_string.h"
#include "base/load_error_page.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "browser/capture_scripts.h"
#include "browser/engine_wait.h"
#include "browser/load_failure.h"
#include "browser/snapshot_pixels.h"

namespace orvantis {

namespace {

// The script world of the capture scripts, apart from the page's own.
constexpr const char* kCaptureWorld = "orvantis-capture";

// The document's scrolling element is the one that scrolls the page in both
// standards and quirks mode; the body is not, in standards mode.
constexpr const char* kScrollerScript =
    "var s = document.scrollingElement || document.documentElement;";

std::vector<int> ParseIntegers(const std::string& text, size_t count) {
  std::vector<int> values;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    std::optional<int32_t> value = IntegerValue(word);
    if (!value) throw Error(texts::kMeasurementNotNumber + text);
    values.push_back(*value);
  }
  if (values.size() != count) throw Error(texts::kMeasurementIncomplete + text);
  return values;
}

// Throws the failure of an engine request, with the engine's reason.
[[noreturn]] void ThrowEngineFailure(const std::string& what, GError* error) {
  const std::string reason = error ? error->message : texts::kUnknownEngineReason;
  g_clear_error(&error);
  throw Error(what + reason);
}

// Shows the program's page in place of one that failed. It takes the failed
// address in the history, so back, forward and reload behave as for any page.
void ShowLoadError(WebKitWebView* view, const char* address, const std::string& reason,
                   const std::string& detail) {
  const std::string page = LoadErrorPage(address ? address : "", reason, detail);
  webkit_web_view_load_alternate_html(view, page.c_str(), address, nullptr);
}

}  // namespace

void EnableWebProcessSandbox() {
  webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
}

WebKitEngine::WebKitEngine() {
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
  g_object_ref_sink(view_);
  widget_ = Glib::wrap(GTK_WIDGET(view_));

  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto* engine = static_cast<WebKitEngine*>(self);
                     if (event == WEBKIT_LOAD_STARTED) {
                       engine->load_failure_.clear();
                       engine->loading_address_ = engine->LocationURL();
                       if (engine->on_load_started) engine->on_load_started();
                     }
                     if (event == WEBKIT_LOAD_STARTED && engine->capturing_)
                       engine->page_changed_ = true;
                     if (event == WEBKIT_LOAD_COMMITTED) engine->web_process_gone_ = false;
                     if (event == WEBKIT_LOAD_FINISHED) engine->NoteLoadFinished();
                     if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
                       engine->RaiseCommandStates();
                     if (event == WEBKIT_LOAD_FINISHED && engine->on_load_finished)
                       engine->on_load_finished();
                   }),
                   this);
  g_signal_connect(webkit_web_view_get_back_forward_list(view_), "changed",
                   G_CALLBACK(+[](WebKitBackForwardList*, gpointer, gpointer, gpointer self) {
                     static_cast<WebKitEngine*>(self)->RaiseCommandStates();
                   }),
                   this);
  // A page a server sends, an error page included, is shown as it is; these
  // are loads that brought no page at all. The reason is kept for
  // LoadFailure and, unless error pages are off, shown in the view.
  g_signal_connect(view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent, gchar* address,
                                  GError* error, gpointer self) -> gboolean {
                     const std::optional<std::string> reason = LoadFailureReason(error);
                     if (!reason) return FALSE;
                     static_cast<WebKitEngine*>(self)->FailLoad(view, address, *reason,
                                                                error ? error->message : "");
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view_, "load-failed-with-tls-errors",
                   G_CALLBACK(+[](WebKitWebView* view, gchar* address, GTlsCertificate*,
                                  GTlsCertificateFlags problems, gpointer self) -> gboolean {
                     static_cast<WebKitEngine*>(self)->FailLoad(view, address,
                                                                texts::kLoadFailedCertificate,
                                                                CertificateProblems(problems));
                     return TRUE;
                   }),
                   this);
  g_signal_connect(
      view_, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
        static_cast<WebKitEngine*>(self)->web_process_gone_ = true;
      }),
      this);
  ConnectPageRequests();
}

WebKitEngine::~WebKitEngine() {
  DisconnectPageRequests();
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_), this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void WebKitEngine::RaiseCommandStates() {
  if (!on_command_state_change) return;
  on_command_state_change(kCommandNavigateBack, webkit_web_view_can_go_back(view_));
  on_command_state_change(kCommandNavigateForward, webkit_web_view_can_go_forward(view_));
}

void WebKitEngine::FailLoad(WebKitWebView* view, const char* address, const std::string& reason,
                            const std::string& detail) {
  load_failure_ = reason;
  if (!detail.empty())
    load_failure_ += texts::kLoadFailureDetailOpen + detail + texts::kLoadFailureDetailClose;
  if (error_pages_shown_) ShowLoadError(view, address, reason, detail);
}

void WebKitEngine::NoteLoadFinished() {
  if (!load_failure_.empty()) return;
  // An address the engine will not open (a port kept for other services,
  // say) ends as an empty page, with no failure of its own.
  if (LocationURL() == "about:blank" && !loading_address_.empty() &&
      loading_address_ != "about:blank") {
    FailLoad(view_, loading_address_.c_str(), texts::kAddressRefusedByEngine, "");
    return;
  }
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
  if (status >= 400) {
    load_failure_ =
        texts::kHttpStatusPrefix + std::to_string(status) + " " + soup_status_get_phrase(status);
  }
}

void WebKitEngine::SetUserAgent(const std::string& user_agent) {
  webkit_settings_set_user_agent(webkit_web_view_get_settings(view_),
                                 user_agent.empty() ? nullptr : user_agent.c_str());
}

void WebKitEngine::DisableScreenCompositing() {
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void WebKitEngine::Navigate(const std::string& address) {
  webkit_web_view_load_uri(view_, address.c_str());
  // The user asked for this address, so it may turn out to be a download;
  // the view reports it as the engine wrote it.
  PermitDownloadOf(address);
  PermitDownloadOf(LocationURL());
}

void WebKitEngine::SetCapturing(bool capturing) {
  capturing_ = capturing;
  page_changed_ = false;
}

GAsyncResult* WebKitEngine::AwaitReply(PendingReply& reply, int timeout_ms) {
  try {
    return reply.Wait(timeout_ms,
                      [this] { return WebProcessGone() || (capturing_ && page_changed_); });
  } catch (const Error&) {
    // A wait cut short by another page coming in says so, not "no answer".
    ThrowIfPageChanged();
    stopped_answering_ = true;
    throw;
  }
}

void WebKitEngine::ThrowFailure(const char* what, GError* error) const {
  if (capturing_ && page_changed_) {
    // The request died with the page it was sent to.
    g_clear_error(&error);
    ThrowIfPageChanged();
  }
  ThrowEngineFailure(what, error);
}

void WebKitEngine::ThrowIfPageChanged() const {
  if (capturing_ && page_changed_) throw Error(texts::kPageChangedDuringCapture);
}

void WebKitEngine::GoBack() { webkit_web_view_go_back(view_); }
void WebKitEngine::GoForward() { webkit_web_view_go_forward(view_); }
void WebKitEngine::Refresh() { webkit_web_view_reload(view_); }
void WebKitEngine::Stop() { webkit_web_view_stop_loading(view_); }

std::string WebKitEngine::LocationURL() {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

std::string WebKitEngine::EvaluateScript(const std::string& script) {
  PendingReply reply;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr,
                                      reply.cancellable(), &PendingReply::OnReady,
                                      reply.callback_data());
  GAsyncResult* result = AwaitReply(reply, reply_timeout_ms_);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(view_, result, &error);
  if (!value) ThrowFailure(texts::kScriptFailed, error);
  std::string answer = TakeGlibString(jsc_value_to_string(value));
  g_object_unref(value);
  return answer;
}

bool WebKitEngine::HasHtmlDocument() {
  if (WebProcessGone()) throw Error(texts::kWebProcessEnded);
  if (LocationURL().empty()) return false;
  return EvaluateScript("document.documentElement ? 'yes' : 'no'") == "yes";
}

PageMetrics WebKitEngine::Measure() {
  ThrowIfPageChanged();
  std::vector<int> v = ParseIntegers(
      EvaluateScript(
          std::string("(function () {") + kScrollerScript +
          "var sb = Math.max(0, window.innerWidth - s.clientWidth);"
          "return [s.scrollWidth, s.scrollHeight,"
          " s.clientWidth + sb, s.clientHeight + Math.max(0, window.innerHeight - s.clientHeight),"
          " Math.round(s.scrollLeft), Math.round(s.scrollTop), sb].join(' ');"
          "})()"),
      7);
  return PageMetrics{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

ScrollPosition WebKitEngine::ScrollTo(int left, int top) {
  ThrowIfPageChanged();
  std::vector<int> v = ParseIntegers(
      EvaluateScript(std::string("(function () {") + kScrollerScript + "window.scrollTo({left: " +
                     std::to_string(left) + ", top: " + std::to_string(top) +
                     ", behavior: 'instant'});"
                     "return Math.round(s.scrollLeft) + ' ' + Math.round(s.scrollTop);"
                     "})()"),
      2);
  return ScrollPosition{v[0], v[1]};
}

std::string WebKitEngine::CallCaptureScript(const char* body, GVariant* arguments, int timeout_ms) {
  PendingReply reply;
  webkit_web_view_call_async_javascript_function(view_, body, -1, arguments, kCaptureWorld, nullptr,
                                                 reply.cancellable(), &PendingReply::OnReady,
                                                 reply.callback_data());
  GAsyncResult* result = AwaitReply(reply, timeout_ms);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view_, result, &error);
  if (!value) ThrowFailure(texts::kScriptFailed, error);
  gchar* text = jsc_value_to_string(value);
  std::string answer = text ? text : "";
  g_free(text);
  g_object_unref(value);
  return answer;
}

namespace {

// A{sv} with one integer argument, floating, for CallCaptureScript.
GVariant* IntegerArgument(const char* name, int value) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, name, "i", value);
  return g_variant_dict_end(&dict);
}

}  // namespace

void WebKitEngine::WaitForRendering() {
  CallCaptureScript(capture_scripts::kWaitForRendering, nullptr, reply_timeout_ms_);
}

bool WebKitEngine::WaitForPendingContent(int timeout_ms) {
  // The script gives up on its own; the reply may take a moment longer.
  return CallCaptureScript(capture_scripts::kWaitForPendingContent,
                           IntegerArgument("timeout", timeout_ms),
                           timeout_ms + reply_timeout_ms_) == "done";
}

std::vector<ScrollArea> WebKitEngine::FindScrollAreas() {
  const std::string text =
      CallCaptureScript(capture_scripts::kFindScrollAreas, nullptr, reply_timeout_ms_);
  std::vector<ScrollArea> areas;
  std::istringstream entries(text);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    const std::vector<int> v = ParseIntegers(entry, 3);
    areas.push_back(ScrollArea{v[0], v[1], v[2]});
  }
  return areas;
}

void WebKitEngine::UnrollScrollArea(int index) {
  CallCaptureScript(capture_scripts::kUnrollScrollArea, IntegerArgument("index", index),
                    reply_timeout_ms_);
}

void WebKitEngine::PrepareForCapture(ScrollHandlers handlers) {
  CallCaptureScript(capture_scripts::kPrepareForCapture,
                    IntegerArgument("hold", handlers == ScrollHandlers::kHeld ? 1 : 0),
                    reply_timeout_ms_);
}

bool WebKitEngine::WatchStillPage() {
  return CallCaptureScript(capture_scripts::kWatchStillPage, nullptr, reply_timeout_ms_) == "still";
}

bool WebKitEngine::PageChanged() {
  return CallCaptureScript(capture_scripts::kCheckWatchedPage, nullptr, reply_timeout_ms_) !=
         "same";
}

void WebKitEngine::RestoreAfterCapture() {
  CallCaptureScript(capture_scripts::kRestoreAfterCapture, nullptr, reply_timeout_ms_);
}

void WebKitEngine::TerminateWebProcess() { webkit_web_view_terminate_web_process(view_); }

int WebKitEngine::DeviceScale() { return gtk_widget_get_scale_factor(GTK_WIDGET(view_)); }

Bitmap24 WebKitEngine::Snapshot(int region) {
  PendingReply reply;
  webkit_web_view_get_snapshot(view_, WebKitSnapshotRegion(region), WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               reply.cancellable(), &PendingReply::OnReady, reply.callback_data());
  GAsyncResult* result = AwaitReply(reply, reply_timeout_ms_);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(view_, result, &error);
  if (!surface) ThrowFailure(texts::kDrawFailed, error);
  try {
    int inset = region == WEBKIT_SNAPSHOT_REGION_VISIBLE ? kViewInset : 0;
    Bitmap24 tile = BitmapFromSurface(surface, inset);
    cairo_surface_destroy(surface);
    return tile;
  } catch (...) {
    cairo_surface_destroy(surface);
    throw;
  }
}

Bitmap24 WebKitEngine::DrawVisible() {
  ThrowIfPageChanged();
  Bitmap24 tile = Snapshot(WEBKIT_SNAPSHOT_REGION_VISIBLE);
  // A tile drawn while the other page came in must not be used.
  ThrowIfPageChanged();
  return tile;
}

Bitmap24 WebKitEngine::DrawFullDocument() { return Snapshot(WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT); }

}  // namespace orvantis
