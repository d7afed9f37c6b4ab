#pragma once

#include <string>

namespace orvantis {

// Whether `path` names a regular file, symbolic links followed.
bool IsRegularFile(const std::string& path);

// Whether anything at all (file, folder, device, ...) is at `path`, symbolic
// links followed.
bool PathExists(const std::string& path);

// Whether anything is at `path` itself, a symbolic link counted as there
// even when what it names is missing.
bool NameIsTaken(const std::string& path);

}  // namespace orvantis
