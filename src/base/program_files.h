#pragma once

#include <string>

namespace orvantis {

// The program's name towards the desktop: its application id, the name of
// its icon, desktop entry and metainfo file.
inline constexpr const char* kApplicationId = "org.orvantis.Orvantis";

// The path of `relative` in the program's data folder ("share"): beside the
// binary in a build tree, or ../share beside it in an installed tree. Empty
// when neither exists.
std::string ProgramDataPath(const char* relative);

// The folder holding the capture command's web process extension, and
// nothing else: under the library folder's relative path (lib/<arch>/
// orvantis/web-extensions) beside the binary in a build tree, or beside ../
// in an installed tree (so /usr/bin/orvantis finds /usr/lib/<arch>/...).
// Empty when neither holds the extension's file.
std::string WebExtensionsFolder();

}  // namespace orvantis
