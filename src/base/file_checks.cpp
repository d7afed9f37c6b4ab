/*
 * Answers questions about what lies at a path, and opens a file for reading only after the
 * descriptor itself has proved to be a regular file. The plain tests look at the path at one
 * moment, whereas OpenRegularFile ties its answer to the descriptor it returns, which the caller
 * must close.
 */
#include "base/file_checks.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/atomic_file.h"
#include "base/texts.h"

namespace orvantis {

bool IsRegularFile(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

int OpenRegularFile(const std::string& path, std::string* reason, int* error_number) {
  const auto fail = [&](int number, std::string text) {
    *reason = std::move(text);
    if (error_number != nullptr) *error_number = number;
  };
  // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    fail(errno, SystemReason(errno));
    return -1;
  }
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  // fstat asks about the opened descriptor, so replacing the path meanwhile cannot change the
  // answer. Failures are recorded before close, which may overwrite errno.
  if (fstat(fd, &info) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    fail(errno, SystemReason(errno));
  } else if (S_ISDIR(info.st_mode)) {
    fail(EISDIR, SystemReason(EISDIR));
  } else if (!S_ISREG(info.st_mode)) {
    fail(EINVAL, texts::kNotARegularFile);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

bool PathExists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

bool NameIsTaken(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace orvantis
