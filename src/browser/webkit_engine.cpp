#include "browser/webkit_engine.h"

#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/glib_string.h"
#include "base/load_error_page.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "browser/engine_wait.h"
#include "browser/load_failure.h"
#include "browser/page_scripts.h"
#include "browser/snapshot_pixels.h"

namespace orvantis {

namespace {

// The script world of the capture scripts, apart from the page's own.
constexpr const char* kCaptureWorld = "orvantis-capture";

// Where the capture module's source shows in the engine's messages.
constexpr const char* kCaptureModuleAddress = "orvantis:capture.js";

// The arguments of a page function: `array` as JSON text.
std::string JsonText(JsonArray* array) {
  g_autoptr(JsonNode) node = json_node_init_array(json_node_alloc(), array);
  g_autofree gchar* text = json_to_string(node, FALSE);
  return text;
}

std::string IntegerArguments(std::initializer_list<int> values) {
  g_autoptr(JsonArray) array = json_array_new();
  for (int value : values) json_array_add_int_element(array, value);
  return JsonText(array);
}

// A value as JSON, for the message about a result that is not as expected.
std::string Shown(JSCValue* value) {
  g_autofree gchar* json = jsc_value_to_json(value, 0);
  return json ? json : "undefined";
}

// The whole number `name` of a page function's result `object`.
int IntegerField(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) field = jsc_value_object_get_property(object, name);
  if (jsc_value_is_undefined(field))
    throw Error(texts::kMeasurementIncomplete + std::string(name) + " " + Shown(object));
  const double number = jsc_value_is_number(field) ? jsc_value_to_double(field) : NAN;
  if (!(std::trunc(number) == number && number >= INT32_MIN && number <= INT32_MAX))
    throw Error(texts::kMeasurementNotNumber + std::string(name) + " = " + Shown(field));
  return int(number);
}

// A page function's result `value` that must be an object.
JSCValue* CheckedObject(JSCValue* value, const char* function) {
  if (!jsc_value_is_object(value) || jsc_value_is_array(value))
    throw Error(texts::kPageScriptResultUnexpected + std::string(function) + " " + Shown(value));
  return value;
}

// Each entry of `array`, which `function` returned (in `shown`), as an
// object for `each`; the array and each entry are checked.
template <typename Each>
void ForEachObject(JSCValue* array, JSCValue* shown, const char* function, Each each) {
  if (!jsc_value_is_array(array))
    throw Error(texts::kPageScriptResultUnexpected + std::string(function) + " " + Shown(shown));
  g_autoptr(JSCValue) length = jsc_value_object_get_property(array, "length");
  const int count = jsc_value_to_int32(length);
  for (int i = 0; i < count; ++i) {
    g_autoptr(JSCValue) entry = jsc_value_object_get_property_at_index(array, guint(i));
    each(CheckedObject(entry, function));
  }
}

bool CheckedBoolean(JSCValue* value, const char* function) {
  if (!jsc_value_is_boolean(value))
    throw Error(texts::kPageScriptResultUnexpected + std::string(function) + " " + Shown(value));
  return jsc_value_to_boolean(value);
}

// Where a scroll got to, from the {left, top} that `function` returned;
// with `page_changed`, also its check's {changed}.
ScrollPosition ReachedPosition(JSCValue* value, const char* function,
                               bool* page_changed = nullptr) {
  JSCValue* reached = CheckedObject(value, function);
  if (page_changed) {
    g_autoptr(JSCValue) changed = jsc_value_object_get_property(reached, "changed");
    *page_changed = CheckedBoolean(changed, function);
  }
  return ScrollPosition{IntegerField(reached, "left"), IntegerField(reached, "top")};
}

struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The engine's picture of the view, made into a tile when taken. The surface
// is plain memory (CheckSnapshotSurface), read by whichever thread takes the
// tile; it is released with the view, on the thread that drew it.
class SnapshotView final : public DrawnView {
 public:
  explicit SnapshotView(cairo_surface_t* surface) : surface_(surface) {}
  Bitmap24 TakeTile() override { return BitmapFromSurface(surface_.get(), kViewInset); }

 private:
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface_;
};

// Throws the failure of an engine request, with the engine's reason.
[[noreturn]] void ThrowEngineFailure(const std::string& what, const GError* error) {
  throw Error(what + (error ? error->message : texts::kUnknownEngineReason));
}

// Shows the program's page in place of one that failed. It takes the failed
// address in the history, so back, forward and reload behave as for any page.
void ShowLoadError(WebKitWebView* view, const char* address, const std::string& reason,
                   const std::string& detail) {
  const std::string page = LoadErrorPage(address ? address : "", reason, detail);
  webkit_web_view_load_alternate_html(view, page.c_str(), address, nullptr);
}

// A value the engine cannot hand back: an element, a list of them, a
// function, a symbol.
bool IsValueWithoutCopy(const GError* error) {
  return g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT);
}

// The token of UseRequestRules, or empty when it was not called.
std::string& CapturedDocumentToken() {
  static std::string token;
  return token;
}

}  // namespace

void UseRequestRules(const std::string& extensions_folder, RequestRules rules) {
  rules.token = TakeGlibString(g_uuid_string_random());
  CapturedDocumentToken() = rules.token;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_web_extensions_directory(context, extensions_folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 RequestRulesToVariant(rules));
}

void EnableWebProcessSandbox() {
  webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
}

void StartNetworkProcess() {
  // The engine has no call for this alone; a name to resolve is work for
  // that process, and this one is resolved without asking the network.
  webkit_web_context_prefetch_dns(webkit_web_context_get_default(), "localhost");
}

void SendRequestsThrough(const std::string& proxy_address) {
  // No hosts left out: without a list, none are.
  WebKitNetworkProxySettings* settings =
      webkit_network_proxy_settings_new(proxy_address.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(
      webkit_web_context_get_website_data_manager(webkit_web_context_get_default()),
      WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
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
        auto* engine = static_cast<WebKitEngine*>(self);
        engine->web_process_gone_ = true;
        if (engine->on_web_process_ended) engine->on_web_process_ended();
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
  load_failure_ = detail.empty() ? reason
                                 : FormatText(texts::kLoadFailureWithDetail,
                                              {{"reason", reason}, {"detail", detail}});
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
    load_failure_ = FormatText(texts::kHttpStatus, {{"status", std::to_string(status)},
                                                    {"phrase", soup_status_get_phrase(status)}});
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

void WebKitEngine::AddCaptureModuleToEachPage() {
  g_autoptr(WebKitUserScript) module = webkit_user_script_new_for_world(
      page_scripts::kCapture, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kCaptureWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), module);
}

void WebKitEngine::Navigate(const std::string& address) {
  if (answers_challenges_) NoteChallengeOrigin(address);
  if (CapturedDocumentToken().empty()) {
    webkit_web_view_load_uri(view_, address.c_str());
  } else {
    // The extension knows the captured address by the token.
    g_autoptr(WebKitURIRequest) request = webkit_uri_request_new(address.c_str());
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
      soup_message_headers_replace(headers, kCapturedDocumentHeader,
                                   CapturedDocumentToken().c_str());
    }
    webkit_web_view_load_request(view_, request);
  }
  // The user asked for this address, so it may turn out to be a download;
  // the view reports it as the engine wrote it.
  PermitDownloadOf(address);
  PermitDownloadOf(LocationURL());
}

void WebKitEngine::SetCapturing(bool capturing) {
  capturing_ = capturing;
  page_changed_ = false;
  // The view on screen followed the capture's scrolling only in part; draw
  // it anew from the page as it is now.
  if (!capturing) gtk_widget_queue_draw(GTK_WIDGET(view_));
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

void WebKitEngine::ThrowFailure(const char* what, const GError* error) const {
  // A request that died with the page it was sent to says so.
  ThrowIfPageChanged();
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

JSCValue* WebKitEngine::Evaluate(const char* script, gssize length, const char* world,
                                 const char* address, GError** error) {
  PendingReply reply;
  shows_current_frame_ = false;
  webkit_web_view_evaluate_javascript(view_, script, length, world, address, reply.cancellable(),
                                      &PendingReply::OnReady, reply.callback_data());
  GAsyncResult* result = AwaitReply(reply, reply_timeout_ms_);
  return webkit_web_view_evaluate_javascript_finish(view_, result, error);
}

std::string WebKitEngine::EvaluateScript(const std::string& script) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = Evaluate(script.c_str(), -1, nullptr, nullptr, &error);
  if (!value) ThrowFailure(texts::kScriptFailed, error);
  g_autofree gchar* text = jsc_value_to_string(value);
  return text ? text : "";
}

void WebKitEngine::RunScript(const std::string& script) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = Evaluate(script.c_str(), -1, nullptr, nullptr, &error);
  if (!value && !IsValueWithoutCopy(error)) ThrowFailure(texts::kScriptFailed, error);
}

bool WebKitEngine::EvaluateTruth(const std::string& expression) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = Evaluate(expression.c_str(), -1, nullptr, nullptr, &error);
  // A value the engine cannot hand back is an object or a symbol, and those
  // count as true. (Two values are read wrongly: a BigInt, which comes back
  // as false, and document.all, the one object that counts as false.)
  if (!value && IsValueWithoutCopy(error)) return true;
  if (!value) ThrowFailure(texts::kScriptFailed, error);
  return jsc_value_to_boolean(value);
}

void WebKitEngine::StartCallCapture(const char* name, const std::string& arguments,
                                    PendingReply& reply) {
  shows_current_frame_ = false;
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "name", "s", name);
  g_variant_dict_insert(&dict, "args", "s", arguments.c_str());
  webkit_web_view_call_async_javascript_function(
      view_, page_scripts::kCall, sizeof page_scripts::kCall - 1, g_variant_dict_end(&dict),
      kCaptureWorld, nullptr, reply.cancellable(), &PendingReply::OnReady, reply.callback_data());
}

JSCValue* WebKitEngine::AwaitCallCapture(PendingReply& reply, int timeout_ms) {
  GAsyncResult* result = AwaitReply(reply, timeout_ms);
  g_autoptr(GError) error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view_, result, &error);
  if (!value) ThrowFailure(texts::kScriptFailed, error);
  return value;
}

JSCValue* WebKitEngine::FinishCallCapture(const char* name, const std::string& arguments,
                                          PendingReply& reply, int timeout_ms) {
  g_autoptr(JSCValue) value = AwaitCallCapture(reply, timeout_ms);
  if (jsc_value_is_null(value)) {
    // A new document starts with an empty world: the module goes in once
    // per document, not with every call.
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) done = Evaluate(page_scripts::kCapture, sizeof page_scripts::kCapture - 1,
                                        kCaptureWorld, kCaptureModuleAddress, &error);
    if (!done) ThrowFailure(texts::kScriptFailed, error);
    g_clear_object(&value);
    PendingReply again;
    StartCallCapture(name, arguments, again);
    value = AwaitCallCapture(again, timeout_ms);
  }
  return jsc_value_object_get_property(CheckedObject(value, name), "value");
}

JSCValue* WebKitEngine::CallCapture(const char* name, const std::string& arguments,
                                    int timeout_ms) {
  PendingReply reply;
  StartCallCapture(name, arguments, reply);
  return FinishCallCapture(name, arguments, reply, timeout_ms);
}

void WebKitEngine::RunCapture(const char* name, const std::string& arguments) {
  // These functions return nothing.
  g_autoptr(JSCValue) nothing = CallCapture(name, arguments, reply_timeout_ms_);
}

bool WebKitEngine::HasHtmlDocument() {
  if (WebProcessGone()) throw Error(texts::kWebProcessEnded);
  if (LocationURL().empty()) return false;
  g_autoptr(JSCValue) value = CallCapture("hasHtmlDocument", "[]", reply_timeout_ms_);
  return CheckedBoolean(value, "hasHtmlDocument");
}

PageMetrics WebKitEngine::Measure() {
  ThrowIfPageChanged();
  g_autoptr(JSCValue) value = CallCapture("measure", "[]", reply_timeout_ms_);
  JSCValue* m = CheckedObject(value, "measure");
  return PageMetrics{IntegerField(m, "scrollWidth"),   IntegerField(m, "scrollHeight"),
                     IntegerField(m, "visibleWidth"),  IntegerField(m, "visibleHeight"),
                     IntegerField(m, "scrollLeft"),    IntegerField(m, "scrollTop"),
                     IntegerField(m, "scrollBarWidth")};
}

ScrollPosition WebKitEngine::ScrollTo(int left, int top) {
  ThrowIfPageChanged();
  g_autoptr(JSCValue) value =
      CallCapture("scrollTo", IntegerArguments({left, top}), reply_timeout_ms_);
  return ReachedPosition(value, "scrollTo");
}

ScrollPosition WebKitEngine::CheckThenScrollTo(int left, int top, bool& page_changed) {
  ThrowIfPageChanged();
  g_autoptr(JSCValue) value =
      CallCapture("checkThenScrollTo", IntegerArguments({left, top}), reply_timeout_ms_);
  return ReachedPosition(value, "checkThenScrollTo", &page_changed);
}

DrawnThenScrolled WebKitEngine::DrawThenScrollTo(int left, int top, bool check) {
  ThrowIfPageChanged();
  if (ShowCurrentFrame()) {
    // The copy is made at once; the frame after the scroll is what the
    // next one is copied from.
    DrawnThenScrolled done;
    done.view = CopyOfShownView();
    g_autoptr(JSCValue) value =
        CallCapture("scrollThenShow", IntegerArguments({left, top, check}), reply_timeout_ms_);
    done.reached = ReachedPosition(value, "scrollThenShow", check ? &done.page_changed : nullptr);
    g_autoptr(JSCValue) shown = jsc_value_object_get_property(value, "shown");
    NoteFrameShown(CheckedBoolean(shown, "scrollThenShow"));
    return done;
  }
  PendingReply drawing;
  StartSnapshot(WEBKIT_SNAPSHOT_REGION_VISIBLE, drawing);
  // Asked for at once: the web process takes requests in the order sent,
  // so it draws this view before it scrolls, and scrolls while the view
  // travels back.
  const char* name = check ? "checkThenScrollTo" : "scrollTo";
  const std::string arguments = IntegerArguments({left, top});
  PendingReply scrolling;
  StartCallCapture(name, arguments, scrolling);
  DrawnThenScrolled done;
  done.view = std::make_unique<SnapshotView>(FinishSnapshot(drawing));
  // A view drawn while the other page came in must not be used.
  ThrowIfPageChanged();
  g_autoptr(JSCValue) value = FinishCallCapture(name, arguments, scrolling, reply_timeout_ms_);
  done.reached = ReachedPosition(value, name, check ? &done.page_changed : nullptr);
  return done;
}

void WebKitEngine::HideElements(const std::vector<std::string>& selectors) {
  g_autoptr(JsonArray) list = json_array_new();
  for (const std::string& selector : selectors)
    json_array_add_string_element(list, selector.c_str());
  g_autoptr(JsonArray) arguments = json_array_new();
  json_array_add_array_element(arguments, json_array_ref(list));
  RunCapture("hideElements", JsonText(arguments));
}

void WebKitEngine::WaitForRendering() { RunCapture("waitForRendering", "[]"); }

bool WebKitEngine::WaitForPendingContent(int timeout_ms) {
  // The script gives up on its own; the reply may take a moment longer.
  g_autoptr(JSCValue) value = CallCapture("waitForPendingContent", IntegerArguments({timeout_ms}),
                                          timeout_ms + reply_timeout_ms_);
  return CheckedBoolean(value, "waitForPendingContent");
}

std::vector<ScrollArea> WebKitEngine::FindScrollAreas() {
  g_autoptr(JSCValue) value = CallCapture("findScrollAreas", "[]", reply_timeout_ms_);
  std::vector<ScrollArea> areas;
  ForEachObject(value, value, "findScrollAreas", [&areas](JSCValue* area) {
    areas.push_back(ScrollArea{IntegerField(area, "area"), IntegerField(area, "scrollHeight"),
                               IntegerField(area, "clientHeight")});
  });
  return areas;
}

std::vector<ElementBox> WebKitEngine::FindElementBoxes(const std::vector<std::string>& selectors,
                                                       int scale) {
  g_autoptr(JsonArray) list = json_array_new();
  for (const std::string& selector : selectors)
    json_array_add_string_element(list, selector.c_str());
  g_autoptr(JsonArray) arguments = json_array_new();
  json_array_add_array_element(arguments, json_array_ref(list));
  json_array_add_int_element(arguments, scale);
  g_autoptr(JSCValue) value = CallCapture("elementBoxes", JsonText(arguments), reply_timeout_ms_);
  JSCValue* result = CheckedObject(value, "elementBoxes");
  g_autoptr(JSCValue) invalid = jsc_value_object_get_property(result, "invalid");
  if (jsc_value_is_string(invalid)) {
    g_autofree gchar* selector = jsc_value_to_string(invalid);
    throw Error(FormatText(texts::kSelectorInvalid, {{"selector", selector}}));
  }
  g_autoptr(JSCValue) boxes = jsc_value_object_get_property(result, "boxes");
  std::vector<ElementBox> found;
  ForEachObject(boxes, value, "elementBoxes", [&found](JSCValue* box) {
    found.push_back(ElementBox{IntegerField(box, "left"), IntegerField(box, "top"),
                               IntegerField(box, "right"), IntegerField(box, "bottom")});
  });
  return found;
}

void WebKitEngine::UnrollAround(const std::string& selector) {
  g_autoptr(JsonArray) arguments = json_array_new();
  json_array_add_string_element(arguments, selector.c_str());
  RunCapture("unrollAround", JsonText(arguments));
}

void WebKitEngine::UnrollScrollArea(int index) {
  RunCapture("unrollScrollArea", IntegerArguments({index}));
}

void WebKitEngine::PrepareForCapture(ScrollHandlers handlers) {
  copies_stopped_ = false;
  RunCapture("prepareForCapture", IntegerArguments({handlers == ScrollHandlers::kHeld ? 1 : 0}));
}

bool WebKitEngine::WatchStillPage() {
  g_autoptr(JSCValue) value = CallCapture("watchStillPage", "[]", reply_timeout_ms_);
  return CheckedBoolean(value, "watchStillPage");
}

bool WebKitEngine::PageChanged() {
  g_autoptr(JSCValue) value = CallCapture("checkWatchedPage", "[]", reply_timeout_ms_);
  return CheckedBoolean(value, "checkWatchedPage");
}

void WebKitEngine::RestoreAfterCapture() { RunCapture("restoreAfterCapture", "[]"); }

int WebKitEngine::BlockedRequests() {
  PendingReply reply;
  webkit_web_view_send_message_to_page(
      view_, webkit_user_message_new(kBlockedCountMessage, nullptr), reply.cancellable(),
      &PendingReply::OnReady, reply.callback_data());
  GAsyncResult* result = AwaitReply(reply, reply_timeout_ms_);
  g_autoptr(GError) error = nullptr;
  g_autoptr(WebKitUserMessage) answer =
      webkit_web_view_send_message_to_page_finish(view_, result, &error);
  GVariant* count = answer ? webkit_user_message_get_parameters(answer) : nullptr;
  if (!count || !g_variant_is_of_type(count, G_VARIANT_TYPE_UINT32)) {
    ThrowFailure(texts::kWebExtensionNoAnswer, error);
  }
  return int(std::min<guint32>(g_variant_get_uint32(count), INT32_MAX));
}

void WebKitEngine::TerminateWebProcess() { webkit_web_view_terminate_web_process(view_); }

int WebKitEngine::DeviceScale() { return gtk_widget_get_scale_factor(GTK_WIDGET(view_)); }

cairo_surface_t* WebKitEngine::Snapshot(int region) {
  PendingReply reply;
  StartSnapshot(region, reply);
  return FinishSnapshot(reply);
}

void WebKitEngine::StartSnapshot(int region, PendingReply& reply) {
  webkit_web_view_get_snapshot(view_, WebKitSnapshotRegion(region), WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               reply.cancellable(), &PendingReply::OnReady, reply.callback_data());
}

cairo_surface_t* WebKitEngine::FinishSnapshot(PendingReply& reply) {
  GAsyncResult* result = AwaitReply(reply, reply_timeout_ms_);
  g_autoptr(GError) error = nullptr;
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      webkit_web_view_get_snapshot_finish(view_, result, &error));
  if (!surface) ThrowFailure(texts::kDrawFailed, error);
  // Checked here, so that a surface handed on is one of plain memory that
  // another thread may read.
  CheckSnapshotSurface(surface.get());
  return surface.release();
}

bool WebKitEngine::ShowCurrentFrame() {
  if (!copies_tiles_ || copies_stopped_) return false;
  if (!shows_current_frame_) {
    g_autoptr(JSCValue) shown = CallCapture("showFrame", "[]", reply_timeout_ms_);
    NoteFrameShown(CheckedBoolean(shown, "showFrame"));
  }
  return shows_current_frame_;
}

void WebKitEngine::NoteFrameShown(bool shown) {
  shows_current_frame_ = shown;
  // No frame, or a view the page cannot have copied: that holds until the
  // page is prepared again, so the rest is drawn by snapshots without
  // asking each time.
  if (!shown) copies_stopped_ = true;
}

std::unique_ptr<DrawnView> WebKitEngine::CopyOfShownView() {
  GtkWidget* widget = GTK_WIDGET(view_);
  const int scale = gtk_widget_get_scale_factor(widget);
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, gtk_widget_get_allocated_width(widget) * scale,
                                 gtk_widget_get_allocated_height(widget) * scale));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw Error(texts::kDrawFailed +
                std::string(cairo_status_to_string(cairo_surface_status(surface.get()))));
  cairo_surface_set_device_scale(surface.get(), scale, scale);
  cairo_t* cr = cairo_create(surface.get());
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  return std::make_unique<SnapshotView>(surface.release());
}

std::unique_ptr<DrawnView> WebKitEngine::DrawVisible() {
  ThrowIfPageChanged();
  if (ShowCurrentFrame()) return CopyOfShownView();
  auto view = std::make_unique<SnapshotView>(Snapshot(WEBKIT_SNAPSHOT_REGION_VISIBLE));
  // A view drawn while the other page came in must not be used.
  ThrowIfPageChanged();
  return view;
}

Bitmap24 WebKitEngine::DrawFullDocument() {
  const std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      Snapshot(WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT));
  return BitmapFromSurface(surface.get(), 0);
}

}  // namespace orvantis
