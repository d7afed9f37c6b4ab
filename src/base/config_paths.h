#pragma once

#include <string>

namespace orvantis {

inline constexpr const char* kSettingsFileName = "Varnelo.ini";
inline constexpr const char* kHistoryFileName = "VarneloURL.txt";

// The program's folder in the user's configuration directory
// (…/orvantis), created with mode 0700 when missing. Creation failures are
// not reported here: they surface when a file in it is written.
std::string DefaultConfigDirectory();

// `directory` and `name` joined into one path.
std::string BuildPath(const std::string& directory, const char* name);

std::string SettingsPathIn(const std::string& directory);
std::string HistoryPathIn(const std::string& directory);

}  // namespace orvantis
