#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvantis {

// Turns the bytes of a settings or history file into UTF-8, line by line (a
// line ends at CR or LF, which stay as they are). A text that starts with a
// UTF-8 byte-order mark is UTF-8 throughout: the mark is removed and bytes
// that start no valid sequence become U+FFFD. Otherwise each line that is
// valid UTF-8 is taken as it is, and only a line that is not is read as
// GB18030, the superset of code page 936 that files made on the original
// platform are written in; so one stray byte changes only its own line.
// Bytes that are not even GB18030 become U+FFFD.
std::string DecodeStoredText(std::string_view bytes);

// The most a stored file may hold; anything larger is no file of ours.
inline constexpr size_t kStoredFileLimit = size_t(64) << 20;

// Why a file could not be read: the errno value (ENOENT when it does not
// exist) and the reason in the user's words.
struct ReadFailure {
  int error_number = 0;
  std::string reason;
};

// The raw bytes of a regular file of at most `limit` bytes, or nullopt with
// the failure filled in. Anything else (a folder, a FIFO, a device) is
// refused before a byte is read, so it cannot block or flood the program.
// Symbolic links are followed.
std::optional<std::string> ReadFileBytes(const std::string& path, ReadFailure* failure,
                                         size_t limit = kStoredFileLimit);

}  // namespace orvantis
