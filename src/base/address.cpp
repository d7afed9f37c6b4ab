#include "base/address.h"

#include <glib.h>

#include <cstring>

#include "base/file_checks.h"
#include "base/glib_string.h"
#include "base/text_values.h"

namespace orvantis {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "localhost:8080/x" parses as the scheme "localhost"; a colon followed by a
// port number means a host instead.
bool HasScheme(const std::string& text) {
  g_autofree gchar* scheme = g_uri_parse_scheme(text.c_str());
  if (!scheme) return false;
  const size_t after_colon = strlen(scheme) + 1;
  size_t end = after_colon;
  while (end < text.size() && IsDigit(text[end])) ++end;
  const bool port_follows = end > after_colon && (end == text.size() || text[end] == '/' ||
                                                  text[end] == '?' || text[end] == '#');
  return !port_follows;
}

std::string ExistingFileAddress(const std::string& path) {
  // Only absolute paths: a bare name like "example.com" is a host, even when
  // the working folder happens to hold a file of that name.
  if (!g_path_is_absolute(path.c_str()) || !PathExists(path)) return "";
  return TakeGlibString(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

}  // namespace

std::string AddressAsOneLine(std::string_view address) {
  std::string line;
  line.reserve(address.size());
  for (char c : address) {
    if (c != '\r' && c != '\n' && c != '\0') line.push_back(c);
  }
  return line;
}

std::string AddressForList(std::string_view address) {
  size_t cut = 0;
  for (size_t characters = 0; cut < address.size(); ++characters) {
    if (characters == kListedAddressLength) return std::string(address.substr(0, cut)) + "…";
    // Past the lead byte and its continuation bytes.
    ++cut;
    while (cut < address.size() && (static_cast<unsigned char>(address[cut]) & 0xC0) == 0x80) ++cut;
  }
  return std::string(address);
}

std::string AddressToLoad(std::string_view typed) {
  const std::string text = Trimmed(AddressAsOneLine(typed));
  if (text.empty() || HasScheme(text)) return text;
  if (std::string file = ExistingFileAddress(text); !file.empty()) return file;
  return "http://" + text;
}

}  // namespace orvantis
