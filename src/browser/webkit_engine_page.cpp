// The page's own requests to the program: navigation and new windows,
// responses that would become downloads, downloads, script dialogs and
// printing. Nothing the page starts on its own may write a file, open a
// window or stop a capture.
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "base/download_name.h"
#include "base/texts.h"
#include "browser/webkit_engine.h"

namespace orvantis {

namespace {

// Bounds the remembered addresses; a user clicks far fewer between loads.
constexpr size_t kMaxDownloadPermits = 64;

std::string RequestAddress(WebKitURIRequest* request) {
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

// Whether the engine's own answer to this response would be a download: an
// attachment, or content it cannot show.
bool WouldDownload(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  if (headers != nullptr) {
    g_autofree char* disposition = nullptr;
    if (soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
        g_ascii_strcasecmp(disposition, "attachment") == 0) {
      return true;
    }
  }
  return !webkit_response_policy_decision_is_mime_type_supported(decision);
}

}  // namespace

void WebKitEngine::ConnectPageRequests() {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebKitEngine::OnDecidePolicy), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&WebKitEngine::OnScriptDialog), this);
  g_signal_connect(view_, "print", G_CALLBACK(&WebKitEngine::OnPrint), this);
  g_signal_connect(view_, "create", G_CALLBACK(&WebKitEngine::OnCreate), this);
  // Every window a script opens comes to OnCreate, which refuses those
  // without a click and says so; the engine's own blocking is silent.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view_),
                                                                TRUE);
  g_signal_connect(webkit_web_view_get_context(view_), "download-started",
                   G_CALLBACK(&WebKitEngine::OnDownloadStarted), this);
}

void WebKitEngine::DisconnectPageRequests() {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
}

void WebKitEngine::PermitDownloadOf(const std::string& address) {
  if (address.empty()) return;
  if (download_permits_.size() >= kMaxDownloadPermits) download_permits_.clear();
  download_permits_.insert(address);
}

bool WebKitEngine::DownloadPermitted(const std::string& address) const {
  return !capturing_ && on_download_requested && download_permits_.contains(address);
}

void WebKitEngine::Refuse(const char* message) {
  if (on_page_refused) on_page_refused(message);
}

gboolean WebKitEngine::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, int type,
                                      gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  switch (WebKitPolicyDecisionType(type)) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (webkit_navigation_action_is_user_gesture(action)) {
        engine->PermitDownloadOf(RequestAddress(webkit_navigation_action_get_request(action)));
      }
      return FALSE;  // The engine's own answer: go.
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      webkit_policy_decision_ignore(decision);
      engine->OpenHere(action);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!WouldDownload(response)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      // Only the page itself, loaded because the user asked for it, may
      // become a download; never a frame inside it.
      const bool asked = webkit_response_policy_decision_is_main_frame_main_resource(response) &&
                         engine->DownloadPermitted(
                             RequestAddress(webkit_response_policy_decision_get_request(response)));
      if (asked) {
        webkit_policy_decision_download(decision);
      } else {
        webkit_policy_decision_ignore(decision);
        engine->Refuse(texts::kDownloadRefused);
      }
      return TRUE;
    }
  }
  return FALSE;
}

void WebKitEngine::OpenHere(WebKitNavigationAction* action) {
  // One window: a click opens the new window's page here, as a link would;
  // a page opening windows on its own is refused.
  if (!webkit_navigation_action_is_user_gesture(action) || capturing_) {
    Refuse(texts::kPopupRefused);
    return;
  }
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string address = RequestAddress(request);
  // A window opened empty, for the script to fill, has nothing to show here.
  if (address.empty() || address == "about:blank") return;
  PermitDownloadOf(address);
  webkit_web_view_load_request(view_, request);
}

GtkWidget* WebKitEngine::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  static_cast<WebKitEngine*>(self)->OpenHere(action);
  return nullptr;
}

void WebKitEngine::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  WebKitWebView* owner = webkit_download_get_web_view(download);
  // The context is shared: every engine sees every download; the one whose
  // view started it answers, and one started by no view is refused.
  if (owner != nullptr && owner != engine->view_) return;
  g_signal_connect(download, "decide-destination", G_CALLBACK(&WebKitEngine::OnDecideDestination),
                   owner ? self : nullptr);
}

gboolean WebKitEngine::OnDecideDestination(WebKitDownload* download, gchar* suggested,
                                           gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  const std::string address = RequestAddress(webkit_download_get_request(download));
  if (engine == nullptr || !engine->DownloadPermitted(address)) {
    webkit_download_cancel(download);
    if (engine != nullptr) engine->Refuse(texts::kDownloadRefused);
    return TRUE;
  }
  // Asked once per click.
  engine->download_permits_.erase(address);
  const std::optional<std::string> path =
      engine->on_download_requested(SafeDownloadName(suggested != nullptr ? suggested : ""));
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  g_autofree gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The save dialog asked before replacing a file that was there; one that
  // appeared since is not replaced.
  webkit_download_set_allow_overwrite(download, g_file_test(path->c_str(), G_FILE_TEST_EXISTS));
  webkit_download_set_destination(download, uri);
  return TRUE;
}

gboolean WebKitEngine::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  // Outside a capture the engine asks the user as usual. During one nobody
  // can answer (input is held off), so: alert dismissed, confirm and prompt
  // refused, and the page stays rather than being left.
  if (!engine->capturing_) return FALSE;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
  }
  return TRUE;
}

gboolean WebKitEngine::OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  // Handled means no print dialog; during a capture nobody could answer it.
  return static_cast<WebKitEngine*>(self)->capturing_ ? TRUE : FALSE;
}

}  // namespace orvantis
