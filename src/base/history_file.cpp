#include "base/history_file.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/stored_text.h"
#include "base/text_lines.h"
#include "base/texts.h"

namespace orvantis {

std::vector<std::string> ParseHistory(std::string_view text) {
  return SplitLines(text.substr(0, text.find('\0')));
}

std::string SerializeHistory(const std::vector<std::string>& addresses) {
  return JoinLinesCrLf(addresses);
}

std::vector<std::string> LoadHistoryFile(const std::string& path) {
  int error_number = 0;
  std::optional<std::string> bytes = ReadFileBytes(path, &error_number);
  if (!bytes) {
    throw Error(texts::kCannotOpenFile + path + texts::kFileErrorSeparator +
                SystemReason(error_number));
  }
  // The list ends at a NUL, so whatever follows it must not sway the
  // choice of encoding either.
  std::string_view content(*bytes);
  content = content.substr(0, content.find('\0'));
  return ParseHistory(DecodeStoredText(content));
}

void SaveHistoryFile(const std::string& path, const std::vector<std::string>& addresses) {
  WriteFileAtomically(path, SerializeHistory(addresses),
                      texts::kCannotCreateFile + path + texts::kFileErrorSeparator);
}

}  // namespace orvantis
