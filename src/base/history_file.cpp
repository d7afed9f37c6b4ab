/*
 * Converts the address list to and from text with one address a line, and moves that text between
 * memory and disk. Loading cuts the bytes at a NUL, decodes them and splits them; saving joins the
 * whole list and replaces the file, without merging in what it held.
 */
#include "base/history_file.h"

#include "base/address.h"
#include "base/atomic_file.h"
#include "base/error.h"
#include "base/stored_text.h"
#include "base/text_format.h"
#include "base/text_lines.h"
#include "base/texts.h"

namespace orvantis {

std::vector<std::string> ParseHistory(std::string_view text) {
  // Without a NUL, find returns npos and substr keeps the whole text.
  return SplitLines(text.substr(0, text.find('\0')));
}

std::string SerializeHistory(const std::vector<std::string>& addresses) {
  std::vector<std::string> lines;
  lines.reserve(addresses.size());
  // A line break left inside an address would come back as two items on the next load.
  for (const std::string& address : addresses) lines.push_back(AddressAsOneLine(address));
  return JoinLinesCrLf(lines);
}

std::vector<std::string> LoadHistoryFile(const std::string& path) {
  ReadFailure failure;
  std::optional<std::string> bytes = ReadFileBytes(path, &failure);
  if (!bytes)
    throw Error(FormatText(texts::kCannotOpenFile, {{"file", path}, {"reason", failure.reason}}));
  // The list ends at a NUL, so whatever follows it must not sway the
  // choice of encoding either.
  std::string_view content(*bytes);
  content = content.substr(0, content.find('\0'));
  return ParseHistory(DecodeStoredText(content));
}

void SaveHistoryFile(const std::string& path, const std::vector<std::string>& addresses) {
  WriteFileAtomically(path, SerializeHistory(addresses),
                      FormatText(texts::kCannotCreateFile, {{"file", path}}));
}

}  // namespace orvantis
