#include "base/program_files.h"

#include <glib.h>

#include "base/config_paths.h"

namespace orvantis {

std::string ProgramDataPath(const char* relative) {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return "";
  gchar* dir = g_path_get_dirname(exe);
  const std::string exe_dir = dir;
  g_free(dir);
  g_free(exe);
  for (const char* share : {"share", "../share"}) {
    const std::string path = BuildPath(BuildPath(exe_dir, share), relative);
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      gchar* canonical = g_canonicalize_filename(path.c_str(), nullptr);
      std::string result = canonical;
      g_free(canonical);
      return result;
    }
  }
  return "";
}

}  // namespace orvantis
