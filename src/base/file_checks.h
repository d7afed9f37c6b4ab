#pragma once

#include <string>

namespace orvantis {

// Whether `path` names a regular file, symbolic links followed.
bool IsRegularFile(const std::string& path);

// Opens `path` for reading, never blocking: a FIFO without a writer or a
// device is not waited for. Returns the descriptor (close-on-exec, in
// blocking mode again) of a regular file, symbolic links followed; -1 with
// `reason` set to the system's reason, or to kNotARegularFile for a FIFO,
// device or socket, and `error_number` (when given) to the errno value
// (EISDIR for a folder, EINVAL for the rest that is no regular file).
int OpenRegularFile(const std::string& path, std::string* reason, int* error_number = nullptr);

// Whether anything at all (file, folder, device, ...) is at `path`, symbolic
// links followed.
bool PathExists(const std::string& path);

// Whether anything is at `path` itself, a symbolic link counted as there
// even when what it names is missing.
bool NameIsTaken(const std::string& path);

}  // namespace orvantis
