/*
 * Joins folder and file names through GLib and locates the program's folder under the user's
 * configuration directory.
 */
#include "base/config_paths.h"

#include <glib.h>
#include <glib/gstdio.h>

#include "base/glib_string.h"

namespace orvantis {

std::string BuildPath(const std::string& directory, const char* name) {
  return TakeGlibString(g_build_filename(directory.c_str(), name, nullptr));
}

std::string DefaultConfigDirectory() {
  std::string directory = BuildPath(g_get_user_config_dir(), "orvantis");
  // Missing parent folders get 0700 too; a folder already there keeps its mode.
  g_mkdir_with_parents(directory.c_str(), 0700);
  return directory;
}

std::string SettingsPathIn(const std::string& directory) {
  return BuildPath(directory, kSettingsFileName);
}

std::string HistoryPathIn(const std::string& directory) {
  return BuildPath(directory, kHistoryFileName);
}

}  // namespace orvantis
