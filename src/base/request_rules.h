#pragma once

// What the capture command's web process extension does to a page's
// requests: headers added to the requests of the captured address's own
// scheme, host and port (and taken off all others), and patterns of
// requests never made. GLib only, so the extension, the engine and the unit
// tests share one reading of the rules.

#include <glib.h>

#include <string>
#include <vector>

namespace orvantis {

// One request header; the value may be a secret and is never shown.
struct RequestHeader {
  std::string name;
  std::string value;
  bool operator==(const RequestHeader&) const = default;
};

struct RequestRules {
  std::vector<RequestHeader> headers;
  // Whole-URL patterns: '*' stands for any run of characters, '?' for one.
  std::vector<std::string> blocked;
  // Marks the request of a captured address's own document: the engine
  // sends it in the kCapturedDocumentHeader of that request only, the
  // extension takes it off again. A page cannot guess it, so no request of
  // the page's can pose as the captured address.
  std::string token;

  bool empty() const { return headers.empty() && blocked.empty(); }
};

// The header that carries RequestRules::token; it never reaches a server.
inline constexpr const char* kCapturedDocumentHeader = "X-Orvantis-Captured-Document";
// The message the engine sends the page for the number of requests blocked
// since its captured document's request; the reply carries it as a uint32.
inline constexpr const char* kBlockedCountMessage = "orvantis-blocked-count";

// Whether the whole of `url` matches `pattern` ('*' any run, '?' any one
// character; nothing else is special).
bool UrlMatchesPattern(const std::string& pattern, const std::string& url);
bool UrlMatchesAnyPattern(const std::vector<std::string>& patterns, const std::string& url);

// Whether a request to `url` goes where `address` does: the same scheme,
// host (in any case) and port (a default port written or not). Addresses
// without a host (file:, data:, about:) never match.
bool SameSchemeHostPort(const std::string& address, const std::string& url);

// The rules as the extension's initialization data, and back. The variant
// returned is floating; one that is not of the rules' type reads as no
// rules.
GVariant* RequestRulesToVariant(const RequestRules& rules);
RequestRules RequestRulesFromVariant(GVariant* variant);

}  // namespace orvantis
