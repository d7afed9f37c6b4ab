/*
 * Builds a file name by narrowing the suggestion in a fixed order: last path part, UTF-8 repair,
 * removal of control characters, trimming of the edges, then the length cut. The repair must come
 * before the cut, because CutUtf8 finds character borders from the UTF-8 byte patterns.
 */
#include "base/download_name.h"

#include <glib.h>

#include "base/texts.h"

namespace orvantis {

namespace {

// The longest extension kept whole when a name is cut.
constexpr size_t kKeptExtension = 16;

bool IsEdgeJunk(char c) { return c == ' ' || c == '.' || c == '\t'; }

// `text` cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string_view CutUtf8(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[cut] is the first byte left out; if it is a continuation byte, the cut would split a
  // character. With a limit of 200 and a two-byte character at 199 and 200, cut steps back to 199.
  size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

std::string SafeDownloadName(std::string_view suggested) {
  const size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);

  g_autofree gchar* valid = g_utf8_make_valid(suggested.data(), gssize(suggested.size()));
  std::string name;
  for (const char* c = valid; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte != 0x7F) name.push_back(*c);
  }

  size_t start = 0;
  while (start < name.size() && IsEdgeJunk(name[start])) ++start;
  size_t end = name.size();
  while (end > start && IsEdgeJunk(name[end - 1])) --end;
  name = name.substr(start, end - start);

  if (name.size() > kDownloadNameLength) {
    const size_t dot = name.rfind('.');
    std::string extension;
    // The dot counts towards the 16 bytes. A 300-byte name ending in ".pdf" becomes its first 196
    // bytes plus those 4.
    if (dot != std::string::npos && name.size() - dot <= kKeptExtension)
      extension = name.substr(dot);
    name = std::string(CutUtf8(name, kDownloadNameLength - extension.size())) + extension;
  }
  return name.empty() ? std::string(texts::kDownloadFallbackName) : name;
}

}  // namespace orvantis
