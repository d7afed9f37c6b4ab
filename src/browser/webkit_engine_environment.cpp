// What a page learns of its visitor: the colour scheme, motion and language
// preferred, the cookies and logins it is given, and the clock it reads.
#include <gtk/gtk.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "base/error.h"
#include "base/texts.h"
#include "browser/engine_wait.h"
#include "browser/page_scripts.h"
#include "browser/webkit_engine.h"

namespace orvantis {

namespace {

// A theme whose name says it is dark makes pages dark whatever the
// preference; the toolkit's own light theme replaces it for a light scheme.
bool ThemeLooksDark(GtkSettings* settings) {
  g_autofree gchar* theme = nullptr;
  g_object_get(settings, "gtk-theme-name", &theme, nullptr);
  if (theme == nullptr) return false;
  g_autofree gchar* lower = g_ascii_strdown(theme, -1);
  return strstr(lower, "dark") != nullptr;
}

SoupCookie* SoupCookieOf(const Cookie& cookie) {
  // libsoup keeps a cookie for subdomains when its domain starts with a
  // dot, and for its host alone otherwise.
  const std::string domain = cookie.include_subdomains ? "." + cookie.domain : cookie.domain;
  SoupCookie* made = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), domain.c_str(),
                                     cookie.path.c_str(), -1);
  soup_cookie_set_secure(made, cookie.secure);
  soup_cookie_set_http_only(made, cookie.http_only);
  if (cookie.expires > 0) {
    g_autoptr(GDateTime) expires = g_date_time_new_from_unix_utc(cookie.expires);
    if (expires) soup_cookie_set_expires(made, expires);
  }
  return made;
}

// The port an address reaches: its own, or its scheme's.
int PortOf(GUri* uri) {
  const int port = g_uri_get_port(uri);
  if (port > 0) return port;
  return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 ? 443 : 80;
}

}  // namespace

void SetPagePreferences(std::optional<bool> dark, bool reduced_motion) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  if (dark) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", gboolean(*dark), nullptr);
    if (!*dark && ThemeLooksDark(settings)) {
      g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
    }
  }
  // The engine takes the page's motion preference from the toolkit's.
  if (reduced_motion) g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
}

void SetPageLanguage(const std::string& tag) {
  const gchar* languages[] = {tag.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(webkit_web_context_get_default(), languages);
}

void AddCookies(const std::vector<Cookie>& cookies, int timeout_ms) {
  WebKitCookieManager* manager =
      webkit_web_context_get_cookie_manager(webkit_web_context_get_default());
  for (const Cookie& cookie : cookies) {
    SoupCookie* soup_cookie = SoupCookieOf(cookie);
    PendingReply reply;
    webkit_cookie_manager_add_cookie(manager, soup_cookie, reply.cancellable(),
                                     &PendingReply::OnReady, reply.callback_data());
    soup_cookie_free(soup_cookie);
    GAsyncResult* result = reply.Wait(timeout_ms, [] { return false; });
    g_autoptr(GError) error = nullptr;
    if (!webkit_cookie_manager_add_cookie_finish(manager, result, &error)) {
      throw Error(texts::kCookiesNotAdded +
                  std::string(error ? error->message : texts::kUnknownEngineReason));
    }
  }
}

void WebKitEngine::SetCredentials(const std::string& user, const std::string& password) {
  user_ = user;
  password_ = password;
  if (!answers_challenges_) {
    g_signal_connect(view_, "authenticate", G_CALLBACK(&WebKitEngine::OnAuthenticate), this);
  }
  answers_challenges_ = true;
}

void WebKitEngine::NoteChallengeOrigin(const std::string& address) {
  g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  challenge_host_ = host ? host : "";
  challenge_port_ = uri ? PortOf(uri) : 0;
}

gboolean WebKitEngine::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                      gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  const WebKitAuthenticationScheme scheme = webkit_authentication_request_get_scheme(request);
  const char* host = webkit_authentication_request_get_host(request);
  const bool ours =
      !engine->user_.empty() && !engine->challenge_host_.empty() && host != nullptr &&
      g_ascii_strcasecmp(host, engine->challenge_host_.c_str()) == 0 &&
      int(webkit_authentication_request_get_port(request)) == engine->challenge_port_ &&
      !webkit_authentication_request_is_for_proxy(request) &&
      (scheme == WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC ||
       scheme == WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST);
  // A retry means the answer was wrong: asking again would loop. Going on
  // without a login gives the server's own refusal (its 401 page), which
  // fails the load as any 401 does; cancelling would end the load as if
  // stopped, with nothing to say why.
  if (!ours || webkit_authentication_request_is_retry(request)) {
    webkit_authentication_request_authenticate(request, nullptr);
    return TRUE;
  }
  WebKitCredential* credential = webkit_credential_new(
      engine->user_.c_str(), engine->password_.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
  return TRUE;
}

void WebKitEngine::FreezeClock(int64_t milliseconds) {
  // clock.js is a function of the moment; the moment goes in as JSON.
  g_autoptr(JsonNode) moment = json_node_init_int(json_node_alloc(), milliseconds);
  g_autofree gchar* json = json_to_string(moment, FALSE);
  const std::string source = std::string(page_scripts::kClock) + "(" + json + ");";
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), script);
}

}  // namespace orvantis
