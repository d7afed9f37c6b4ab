#include "base/program_files.h"

#include <glib.h>

#include "base/config_paths.h"
#include "base/file_checks.h"
#include "base/glib_string.h"

namespace orvantis {

std::string ProgramDataPath(const char* relative) {
  g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return "";
  const std::string exe_dir = TakeGlibString(g_path_get_dirname(exe));
  for (const char* share : {"share", "../share"}) {
    const std::string path = BuildPath(BuildPath(exe_dir, share), relative);
    if (PathExists(path)) return TakeGlibString(g_canonicalize_filename(path.c_str(), nullptr));
  }
  return "";
}

}  // namespace orvantis
