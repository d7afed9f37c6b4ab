/*
 * Matches request URLs against block patterns and against an address's origin, and packs a
 * RequestRules into one GVariant and back. OriginOf reduces each address to normalized parts,
 * which SameSchemeHostPort then compares. Packing and unpacking depend on one layout, so a new
 * field must reach kRulesType, the builders and the format string of the unpacking together.
 */
#include "base/request_rules.h"

#include <algorithm>

namespace orvantis {

namespace {

constexpr const char* kRulesType = "(a(ss)ass)";

// The scheme, host and port of `address`, with the scheme's default port
// filled in; false when it has no host.
struct Origin {
  std::string scheme;
  std::string host;
  int port = -1;
};

bool OriginOf(const std::string& address, Origin& origin) {
  // The flag fills in the port for schemes GLib knows: https without a port gives 443, equal to a
  // written :443. Elsewhere a missing port stays -1.
  g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_SCHEME_NORMALIZE, nullptr);
  if (!uri || !g_uri_get_host(uri) || !*g_uri_get_host(uri)) return false;
  g_autofree gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  g_autofree gchar* host = g_ascii_strdown(g_uri_get_host(uri), -1);
  origin = {scheme, host, g_uri_get_port(uri)};
  return true;
}

}  // namespace

bool UrlMatchesPattern(const std::string& pattern, const std::string& url) {
  return g_pattern_match_simple(pattern.c_str(), url.c_str());
}

bool UrlMatchesAnyPattern(const std::vector<std::string>& patterns, const std::string& url) {
  return std::any_of(patterns.begin(), patterns.end(), [&url](const std::string& pattern) {
    return UrlMatchesPattern(pattern, url);
  });
}

bool SameSchemeHostPort(const std::string& address, const std::string& url) {
  Origin wanted;
  Origin asked;
  // Two identical addresses without a host still give false, since neither has an origin to
  // compare.
  if (!OriginOf(address, wanted) || !OriginOf(url, asked)) return false;
  return wanted.scheme == asked.scheme && wanted.host == asked.host && wanted.port == asked.port;
}

GVariant* RequestRulesToVariant(const RequestRules& rules) {
  g_auto(GVariantBuilder) headers = G_VARIANT_BUILDER_INIT(G_VARIANT_TYPE("a(ss)"));
  for (const RequestHeader& header : rules.headers) {
    g_variant_builder_add(&headers, "(ss)", header.name.c_str(), header.value.c_str());
  }
  g_auto(GVariantBuilder) blocked = G_VARIANT_BUILDER_INIT(G_VARIANT_TYPE("as"));
  for (const std::string& pattern : rules.blocked) {
    g_variant_builder_add(&blocked, "s", pattern.c_str());
  }
  // Each array in the format takes its builder and ends it, so the automatic clean-up finds
  // nothing left to free.
  return g_variant_new(kRulesType, &headers, &blocked, rules.token.c_str());
}

RequestRules RequestRulesFromVariant(GVariant* variant) {
  RequestRules rules;
  // g_variant_get needs a value that fits its format, so the type is checked first.
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE(kRulesType))) return rules;
  g_autoptr(GVariantIter) headers = nullptr;
  g_autoptr(GVariantIter) blocked = nullptr;
  const gchar* token = nullptr;
  // The & borrows strings from the variant instead of copying them; they are copied as they enter
  // `rules`.
  g_variant_get(variant, "(a(ss)as&s)", &headers, &blocked, &token);
  const gchar* name = nullptr;
  const gchar* value = nullptr;
  while (g_variant_iter_next(headers, "(&s&s)", &name, &value))
    rules.headers.push_back({name, value});
  const gchar* pattern = nullptr;
  while (g_variant_iter_next(blocked, "&s", &pattern)) rules.blocked.push_back(pattern);
  rules.token = token;
  return rules;
}

}  // namespace orvantis
