/*
 * Builds the run's cookie list: the cookie file's entries first, then one copy of each given
 * cookie for every distinct host among the pictures, so 2 hosts and 3 cookies add 6 entries.
 */
#include "command/capture/cli_cookies.h"

#include <glib.h>

#include <set>

#include "base/error.h"
#include "command/capture/cli_page_options.h"
#include "command/cli_usage_error.h"

namespace orvantis {

std::vector<Cookie> CookiesForRun(const CaptureOptions& options,
                                  const std::vector<PlannedPicture>& pictures) {
  std::vector<Cookie> cookies;
  if (!options.cookie_file.empty()) {
    try {
      cookies = ReadCookieFile(options.cookie_file);
    } catch (const Error& error) {
      throw UsageError(error.what());
    }
  }
  if (options.cookies.empty()) return cookies;
  std::set<std::string> hosts;
  for (const PlannedPicture& picture : pictures) {
    g_autoptr(GUri) uri = g_uri_parse(picture.address.c_str(), G_URI_FLAGS_NONE, nullptr);
    const char* host = uri ? g_uri_get_host(uri) : nullptr;
    // The set keeps a host once however many pictures share it; an address that does not parse or
    // names no host adds none.
    if (host && *host) hosts.insert(host);
  }
  for (const std::string& host : hosts) {
    for (const std::string& given : options.cookies) {
      Cookie cookie;
      std::tie(cookie.name, cookie.value) = SplitCookie(given);
      cookie.domain = host;
      cookies.push_back(cookie);
    }
  }
  return cookies;
}

}  // namespace orvantis
