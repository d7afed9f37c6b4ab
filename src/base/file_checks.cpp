#include "base/file_checks.h"

#include <glib.h>

namespace orvantis {

bool IsRegularFile(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

bool PathExists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

}  // namespace orvantis
