#pragma once

// Cookies as the capture hands them to the engine, and the cookie file they
// may come from: tab-separated lines of domain, whether subdomains share
// it (TRUE/FALSE), path, secure (TRUE/FALSE), expiry (seconds since 1970;
// 0 for a cookie of the session), name and value. Lines starting with '#'
// are comments, but for a domain written "#HttpOnly_example.com", which
// marks the cookie HttpOnly; blank lines are skipped. No toolkit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // without a leading dot
  bool include_subdomains = false;
  std::string path = "/";
  bool secure = false;
  bool http_only = false;
  int64_t expires = 0;  // seconds since 1970; 0 ends with the session
  bool operator==(const Cookie&) const = default;
};

// The cookies of a cookie file's text. Throws Error naming the first line
// that is not a cookie (wrong number of fields, a flag that is neither TRUE
// nor FALSE, an expiry that is no whole number, an empty domain or name,
// control characters, bytes that are not UTF-8). The message never holds a
// value.
std::vector<Cookie> ParseCookieFile(std::string_view text);

// ParseCookieFile on the file at `path`, read only if it is a regular file
// of reasonable size; Error otherwise.
std::vector<Cookie> ReadCookieFile(const std::string& path);

}  // namespace orvantis
