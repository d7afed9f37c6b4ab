/*
 * Turns --header values into checked name and value pairs in two stages. Each value is first
 * expanded into raw lines, from a file, an environment variable or the argument itself, and each
 * line carries a text saying where it came from. Each line is then validated and split at its
 * colon. Refusals are thrown as UsageError built from that source text, so the first bad line ends
 * the whole read and no partial list is returned.
 */
#include "command/capture/cli_request_headers.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

bool IsTokenCharacter(char c) {
  // strchr also matches the terminating NUL of its list, so '\0' has to be excluded first.
  return g_ascii_isalnum(c) || (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Needs valid UTF-8 and stops at the first NUL, so ParseHeaderLine checks for both before calling
// this.
bool HasControlCharacter(const std::string& text) {
  for (const gchar* at = text.c_str(); *at; at = g_utf8_next_char(at)) {
    if (g_unichar_iscntrl(g_utf8_get_char(at))) return true;
  }
  return false;
}

std::vector<HeaderLine> LinesOfFile(const std::string& path) {
  // Read whole, not through ReadFileBytes: a secret may come from a pipe
  // (--header @<(...)), which is no regular file.
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    throw UsageError(FormatText(texts::kCliHeaderFileUnreadable, {{"file", path}}) +
                     (error ? error->message : ""));
  }
  std::vector<HeaderLine> lines;
  const std::string text(contents, length);
  size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Without a final newline this goes one past the size, which also ends the loop.
    start = end + 1;
    // A line may end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    lines.push_back({line, FormatText(texts::kCliHeaderFromFile,
                                      {{"file", path}, {"n", std::to_string(number)}})});
  }
  if (lines.empty()) throw UsageError(FormatText(texts::kCliHeaderFileEmpty, {{"file", path}}));
  return lines;
}

}  // namespace

std::vector<HeaderLine> HeaderLinesOf(const std::string& value, int position) {
  // "@env:" before "@": the form every secret-taking option shares.
  if (value.starts_with("@env:")) {
    const std::string variable = value.substr(5);
    // A variable set to nothing passes here and is refused later for having no colon.
    const gchar* text = g_getenv(variable.c_str());
    if (!text)
      throw UsageError(FormatText(texts::kCliHeaderVariableUnset, {{"variable", variable}}));
    return {{text, FormatText(texts::kCliHeaderFromVariable, {{"variable", variable}})}};
  }
  if (value.starts_with("@")) return LinesOfFile(value.substr(1));
  return {{value, FormatText(texts::kCliHeaderFromArgument, {{"n", std::to_string(position)}})}};
}

RequestHeader ParseHeaderLine(const HeaderLine& line) {
  const auto refuse = [&line](const char* message) {
    return UsageError(FormatText(message, {{"source", line.source}}));
  };
  // A NUL is a control character too, though not valid UTF-8 to GLib.
  if (line.text.find('\0') != std::string::npos) throw refuse(texts::kCliHeaderControl);
  if (!g_utf8_validate(line.text.data(), gssize(line.text.size()), nullptr)) {
    throw refuse(texts::kCliHeaderNotUtf8);
  }
  if (HasControlCharacter(line.text)) throw refuse(texts::kCliHeaderControl);
  // Only the first colon splits, so a value may contain more of them.
  const size_t colon = line.text.find(':');
  if (colon == std::string::npos) throw refuse(texts::kCliHeaderNoColon);
  RequestHeader header{line.text.substr(0, colon), line.text.substr(colon + 1)};
  if (header.name.empty() ||
      !std::all_of(header.name.begin(), header.name.end(), IsTokenCharacter)) {
    throw refuse(texts::kCliHeaderBadName);
  }
  // Tabs were refused above as control characters, leaving only spaces to trim: "  a b " gives
  // first 2, last 4 and "a b". An all-space value becomes empty and is accepted.
  const size_t first = header.value.find_first_not_of(' ');
  const size_t last = header.value.find_last_not_of(' ');
  header.value = first == std::string::npos ? "" : header.value.substr(first, last - first + 1);
  return header;
}

std::vector<RequestHeader> ReadRequestHeaders(const std::vector<std::string>& values) {
  std::vector<RequestHeader> headers;
  int position = 0;
  for (const std::string& value : values) {
    for (const HeaderLine& line : HeaderLinesOf(value, ++position)) {
      headers.push_back(ParseHeaderLine(line));
    }
  }
  return headers;
}

}  // namespace orvantis
