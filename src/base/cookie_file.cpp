/*
 * Turns tab-separated cookie lines into Cookie values, all or nothing: the first bad line throws
 * and no cookies are returned. ReadCookieFile loads the bytes within the size limit and passes
 * them to ParseCookieFile, which skips blank and comment lines and hands the others to
 * CookieOfLine. Faults carry the line number through Refuse, and ReadCookieFile puts the file's
 * name in front.
 */
#include "base/cookie_file.h"

#include <glib.h>

#include "base/error.h"
#include "base/stored_text.h"
#include "base/text_format.h"
#include "base/text_lines.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// More than any cookie file a person keeps; a larger file is no cookie file.
constexpr size_t kCookieFileLimit = size_t(8) << 20;

// Marks an HttpOnly cookie in front of its domain.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

[[noreturn]] void Refuse(int line, const std::string& fault) {
  throw Error(FormatText(texts::kCookieFileBadLine, {{"line", std::to_string(line)}}) + fault);
}

// Accepts only the exact upper-case words; field counts from 1 and serves the message alone.
bool Flag(std::string_view text, int line, int field) {
  if (text == "TRUE") return true;
  if (text == "FALSE") return false;
  Refuse(line, FormatText(texts::kCookieFileBadFlag, {{"field", std::to_string(field)}}));
}

// UTF-8 without control characters; a tab only between fields, which the
// split has taken out.
bool IsPlainText(std::string_view text) {
  // Must come before the loop, since g_utf8_next_char relies on valid lead bytes to step.
  if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return false;
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
    if (g_unichar_iscntrl(g_utf8_get_char(at))) return false;
  }
  return true;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    // Empty fields are kept: "a", two tabs and "b" give three fields, the middle one empty.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

Cookie CookieOfLine(std::string_view line, int number) {
  Cookie cookie;
  // Removed before the split, so that the first field holds the bare domain.
  if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
    cookie.http_only = true;
    line.remove_prefix(kHttpOnlyPrefix.size());
  }
  const std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() != 7) {
    Refuse(number,
           FormatText(texts::kCookieFileFieldCount, {{"count", std::to_string(fields.size())}}));
  }
  for (std::string_view field : fields) {
    if (!IsPlainText(field)) Refuse(number, texts::kCookieFileBadText);
  }
  std::string_view domain = fields[0];
  cookie.include_subdomains = Flag(fields[1], number, 2);
  cookie.path = fields[2];
  cookie.secure = Flag(fields[3], number, 4);
  // Plain digits only: no sign, no blanks.
  const std::string expiry(fields[4]);
  guint64 expires = 0;
  if (expiry.empty() || expiry.find_first_not_of("0123456789") != std::string::npos ||
      !g_ascii_string_to_unsigned(expiry.c_str(), 10, 0, G_MAXINT64, &expires, nullptr)) {
    Refuse(number, texts::kCookieFileBadExpiry);
  }
  // Lossless, as the parse above capped the number at G_MAXINT64.
  cookie.expires = int64_t(expires);
  cookie.name = fields[5];
  cookie.value = fields[6];
  // The leading dot of older files says what the flag says.
  if (!domain.empty() && domain[0] == '.') domain.remove_prefix(1);
  cookie.domain = domain;
  // Checked after the dot is gone, so a domain of "." is refused too; an empty value is allowed.
  if (cookie.domain.empty() || cookie.path.empty() || cookie.name.empty()) {
    Refuse(number, texts::kCookieFileEmptyField);
  }
  return cookie;
}

}  // namespace

std::vector<Cookie> ParseCookieFile(std::string_view text) {
  std::vector<Cookie> cookies;
  int number = 0;
  for (const std::string& text_line : SplitLines(text)) {
    // Counted before any line is skipped, so messages give the position in the file.
    ++number;
    const std::string_view line = text_line;
    const bool http_only = line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix;
    // Also catches the empty line, which keeps line[0] below valid. A line holding only tabs
    // passes on and fails in CookieOfLine.
    if (line.find_first_not_of(" ") == std::string_view::npos) continue;
    if (line[0] == '#' && !http_only) continue;
    cookies.push_back(CookieOfLine(line, number));
  }
  return cookies;
}

std::vector<Cookie> ReadCookieFile(const std::string& path) {
  const std::string refused = FormatText(texts::kCookieFileRefused, {{"file", path}});
  ReadFailure failure;
  const std::optional<std::string> bytes = ReadFileBytes(path, &failure, kCookieFileLimit);
  if (!bytes) throw Error(refused + texts::kCookieFileUnreadable + failure.reason);
  try {
    return ParseCookieFile(*bytes);
  } catch (const Error& error) {
    throw Error(refused + error.what());
  }
}

}  // namespace orvantis
