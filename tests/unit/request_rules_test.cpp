// The request rules the web process extension applies: which requests a
// pattern blocks, which get the headers, and the rules' way there.
#include "base/request_rules.h"

#include <gtest/gtest.h>

namespace orvantis {
namespace {

TEST(RequestRules, PatternsMatchTheWholeUrl) {
  const struct {
    const char* pattern;
    const char* url;
    bool matches;
  } cases[] = {
      {"*/ads/*", "http://example.com/ads/banner.png", true},
      {"*/ads/*", "http://example.com/ads/", true},
      {"*/ads/*", "http://example.com/adserver/x", false},
      {"*/ads/*", "http://example.com/ads", false},
      {"*://*.tracker.test/*", "https://cdn.tracker.test/t.js", true},
      {"*://*.tracker.test/*", "https://tracker.test/t.js", false},
      {"*://*.tracker.test/*", "https://cdn.tracker.test.example.com/t.js", false},
      // Whole URL: a pattern without a leading '*' is anchored at the start.
      {"example.com/*", "http://example.com/a", false},
      {"http://example.com/*", "http://example.com/a?b=c", true},
      {"*.js", "http://example.com/app.js?v=2", false},
      {"*.js*", "http://example.com/app.js?v=2", true},
      {"http://example.com/?.png", "http://example.com/a.png", true},
      {"http://example.com/?.png", "http://example.com/ab.png", false},
      {"*", "data:text/plain,x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.url);
    EXPECT_EQ(UrlMatchesPattern(c.pattern, c.url), c.matches);
  }
  // One matching pattern is enough: the first here misses and the second decides. An empty list
  // matches nothing.
  EXPECT_TRUE(UrlMatchesAnyPattern({"*/none/*", "*/ads/*"}, "http://a.test/ads/1"));
  EXPECT_FALSE(UrlMatchesAnyPattern({}, "http://a.test/ads/1"));
}

TEST(RequestRules, HeadersGoOnlyToTheCapturedSchemeHostAndPort) {
  const struct {
    const char* address;
    const char* url;
    bool same;
  } cases[] = {
      {"http://example.com/page", "http://example.com/style.css", true},
      {"http://example.com/", "http://example.com:80/x", true},
      {"https://example.com/", "https://example.com:443/x", true},
      {"http://EXAMPLE.com/", "http://example.COM/x", true},
      {"HTTP://example.com/", "http://example.com/x", true},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/x", true},
      {"http://127.0.0.1:8080/", "http://localhost:8080/x", false},
      {"http://example.com/", "https://example.com/x", false},
      {"http://example.com/", "http://example.com:8080/x", false},
      {"http://example.com/", "http://www.example.com/x", false},
      {"http://example.com/", "http://example.com.evil.test/x", false},
      // Credentials before an '@' are not the host.
      {"http://example.com/", "http://example.com@evil.test/x", false},
      {"http://example.com/", "http://example.com:80@evil.test/x", false},
      {"http://example.com/", "http://user:pw@example.com/x", true},
      // Nothing without a host gets them.
      {"http://example.com/", "data:text/html,example.com", false},
      {"file:///tmp/page.html", "file:///tmp/other.html", false},
      {"http://example.com/", "not an address", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " -> " + c.url);
    EXPECT_EQ(SameSchemeHostPort(c.address, c.url), c.same);
  }
}

TEST(RequestRules, TravelAsAVariant) {
  // The colon inside one value and the blank other value must both come back exactly, so the form
  // the rules travel in may not cut a value at a colon or drop a blank one.
  const RequestRules rules{{{"X-Token", "s3cret: with colon"}, {"Accept-Language", ""}},
                           {"*/ads/*", "*://*.tracker.test/*"},
                           "token-1"};
  // g_variant_ref_sink takes over the floating reference of a new variant, so g_autoptr holds one
  // that it may release.
  g_autoptr(GVariant) variant = g_variant_ref_sink(RequestRulesToVariant(rules));
  const RequestRules back = RequestRulesFromVariant(variant);
  EXPECT_EQ(back.headers, rules.headers);
  EXPECT_EQ(back.blocked, rules.blocked);
  EXPECT_EQ(back.token, rules.token);

  // Anything else (no data, another type) is no rules at all.
  g_autoptr(GVariant) other = g_variant_ref_sink(g_variant_new_string("x"));
  EXPECT_TRUE(RequestRulesFromVariant(other).empty());
  EXPECT_TRUE(RequestRulesFromVariant(nullptr).token.empty());
}

}  // namespace
}  // namespace orvantis
