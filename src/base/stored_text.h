#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvantis {

// Turns the bytes of a settings or history file into UTF-8. Valid UTF-8 (an
// optional byte-order mark removed) is taken as it is; anything else is read
// as GB18030, the superset of code page 936 that files made on the original
// platform are written in. Bytes that are not even GB18030 are replaced by
// U+FFFD so that the rest of the file survives.
std::string DecodeStoredText(std::string_view bytes);

// The raw bytes of a file, or nullopt with the errno value in
// `error_number` when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path, int* error_number);

}  // namespace orvantis
