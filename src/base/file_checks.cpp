#include "base/file_checks.h"

#include <glib.h>
#include <sys/stat.h>

namespace orvantis {

bool IsRegularFile(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

bool PathExists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

bool NameIsTaken(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace orvantis
