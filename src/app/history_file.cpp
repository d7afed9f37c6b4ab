/*
 * Turns the address history into text with one address per line and back, and moves that text to
 * and from its file. Loading cuts the bytes at the first NUL, decodes them and then parses; saving
 * serializes and hands the result to the atomic writer.
 */
#include "app/history_file.h"

#include "app/atomic_file.h"
#include "app/error.h"
#include "app/stored_text.h"

namespace orvantis {

std::vector<std::string> ParseHistory(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> addresses;
  size_t start = 0;
  // A break at the very end adds no empty entry, but an empty line between two breaks does.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      addresses.emplace_back(text.substr(start));
      break;
    }
    addresses.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one break, so "a\r\nb" gives two entries, not three.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
  }
  return addresses;
}

std::string SerializeHistory(const std::vector<std::string>& addresses) {
  std::string text;
  for (const std::string& address : addresses) {
    text += address;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> LoadHistoryFile(const std::string& path) {
  int error_number = 0;
  std::optional<std::string> bytes = ReadFileBytes(path, &error_number);
  if (!bytes) {
    throw Error("Cannot open file \"" + path + "\". " +
                SystemReason(error_number));
  }
  // The list ends at a NUL, so whatever follows it must not sway the
  // choice of encoding either.
  std::string_view content(*bytes);
  content = content.substr(0, content.find('\0'));
  return ParseHistory(DecodeStoredText(content));
}

void SaveHistoryFile(const std::string& path,
                     const std::vector<std::string>& addresses) {
  WriteFileAtomically(path, SerializeHistory(addresses),
                      "Cannot create file \"" + path + "\". ");
}

}  // namespace orvantis
