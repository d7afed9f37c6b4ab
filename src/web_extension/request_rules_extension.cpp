// The capture command's web process extension: loaded by WebKit into each
// web process of the command's views (never the window's), it sees every
// request a page makes before it is sent. It adds the command's headers to
// the requests of the captured address's own scheme, host and port, takes
// them off all others (a redirect carries a request's headers along), and
// cancels the requests the command's patterns match, counting them for the
// picture's report line. The captured address is the one whose request
// carries the run's token (RequestRules::token).

#include <libsoup/soup.h>
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "base/request_rules.h"

namespace {

using orvantis::RequestRules;

// The rules of this process's run, from the initialization data.
RequestRules& Rules() {
  static RequestRules rules;
  return rules;
}

// What one page has seen since its last captured document's request.
struct PageState {
  std::string captured_address;
  guint32 blocked = 0;
};

constexpr const char* kPageStateKey = "orvantis-page-state";

PageState& StateOf(WebKitWebPage* page) {
  auto* state = static_cast<PageState*>(g_object_get_data(G_OBJECT(page), kPageStateKey));
  if (!state) {
    state = new PageState;
    g_object_set_data_full(G_OBJECT(page), kPageStateKey, state,
                           [](gpointer data) { delete static_cast<PageState*>(data); });
  }
  return *state;
}

// Whether `request` is the captured address's own document: it carries the
// token. The header is taken off either way.
bool TakeCapturedMark(SoupMessageHeaders* headers, WebKitURIResponse* redirected) {
  if (!headers) return false;
  const char* mark = soup_message_headers_get_one(headers, orvantis::kCapturedDocumentHeader);
  const bool captured = mark && !redirected && !Rules().token.empty() && Rules().token == mark;
  soup_message_headers_remove(headers, orvantis::kCapturedDocumentHeader);
  return captured;
}

gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request,
                       WebKitURIResponse* redirected, gpointer) {
  const std::string url = webkit_uri_request_get_uri(request);
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  PageState& state = StateOf(page);
  if (TakeCapturedMark(headers, redirected)) {
    state = {url, 0};
  } else if (orvantis::UrlMatchesAnyPattern(Rules().blocked, url)) {
    ++state.blocked;
    return TRUE;  // never sent
  }
  if (!headers) return FALSE;
  const bool own_host =
      !state.captured_address.empty() && orvantis::SameSchemeHostPort(state.captured_address, url);
  for (const orvantis::RequestHeader& header : Rules().headers) {
    if (own_host) {
      soup_message_headers_replace(headers, header.name.c_str(), header.value.c_str());
    } else {
      soup_message_headers_remove(headers, header.name.c_str());
    }
  }
  return FALSE;
}

gboolean OnUserMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), orvantis::kBlockedCountMessage) != 0) {
    return FALSE;
  }
  webkit_user_message_send_reply(
      message, webkit_user_message_new(orvantis::kBlockedCountMessage,
                                       g_variant_new_uint32(StateOf(page).blocked)));
  return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnUserMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  Rules() = orvantis::RequestRulesFromVariant(const_cast<GVariant*>(user_data));
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
