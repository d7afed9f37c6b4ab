#include "base/program_files.h"

#include <glib.h>

#include "base/config_paths.h"
#include "base/file_checks.h"
#include "base/glib_string.h"

namespace orvantis {

namespace {

// The first of `folder`/`relative` and ../`folder`/`relative` beside the
// binary that exists, made canonical; empty when neither does. `found` is
// what must exist there (`relative` itself when null).
std::string BesideProgram(const char* folder, const char* relative, const char* found = nullptr) {
  g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return "";
  const std::string exe_dir = TakeGlibString(g_path_get_dirname(exe));
  for (const std::string& top : {std::string(folder), "../" + std::string(folder)}) {
    const std::string path = BuildPath(BuildPath(exe_dir, top.c_str()), relative);
    if (PathExists(found ? BuildPath(path, found) : path)) {
      return TakeGlibString(g_canonicalize_filename(path.c_str(), nullptr));
    }
  }
  return "";
}

}  // namespace

std::string ProgramDataPath(const char* relative) { return BesideProgram("share", relative); }

std::string WebExtensionsFolder() {
  return BesideProgram(ORVANTIS_WEB_EXTENSIONS_DIR, "", ORVANTIS_WEB_EXTENSION_FILE);
}

}  // namespace orvantis
