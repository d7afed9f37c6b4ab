#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

// Splits history file bytes (already decoded) into addresses: lines end at
// CR LF, CR or LF; the line break after the last line adds no item; an empty
// line between others is an empty item; a NUL ends the text.
std::vector<std::string> ParseHistory(std::string_view text);

// Every address followed by CR LF, the last one too. CR, LF and NUL are
// removed from each address first, so each stays one line.
std::string SerializeHistory(const std::vector<std::string>& addresses);

// Reads and decodes the history file. Throws Error("Cannot open file \"" +
// path + "\". " + reason) when it exists but cannot be read, is no regular
// file or is larger than kStoredFileLimit.
std::vector<std::string> LoadHistoryFile(const std::string& path);

// Atomically replaces the history file (UTF-8). Throws Error("Cannot create
// file \"" + path + "\". " + reason) on failure; the old file then stays.
void SaveHistoryFile(const std::string& path, const std::vector<std::string>& addresses);

}  // namespace orvantis
