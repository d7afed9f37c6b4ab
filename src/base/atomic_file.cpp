#include "base/atomic_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"

namespace orvantis {

namespace {

// A new file gets the mode a plain fopen would give it under the usual umask.
constexpr mode_t kNewFileMode = 0644;

std::string DirectoryOf(const std::string& path) {
  gchar* directory = g_path_get_dirname(path.c_str());
  std::string result(directory);
  g_free(directory);
  return result;
}

// Makes the rename itself durable. Failing here loses nothing already
// written, so errors are ignored.
void SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::string target_path, const std::string& failure_prefix)
    : target_path_(std::move(target_path)), failure_prefix_(failure_prefix) {
  std::string pattern = target_path_ + ".XXXXXX";
  int fd = g_mkstemp(pattern.data());
  if (fd < 0) Fail(errno);
  temp_path_ = pattern;

  // mkstemp creates 0600; the replacement should look like the file it
  // replaces, or like an ordinary new file.
  struct stat target_stat;
  mode_t mode = kNewFileMode;
  if (stat(target_path_.c_str(), &target_stat) == 0) {
    mode = target_stat.st_mode & 07777;
  }
  if (fchmod(fd, mode) != 0) {
    int error_number = errno;
    close(fd);
    Fail(error_number);
  }

  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    int error_number = errno;
    close(fd);
    Fail(error_number);
  }
}

AtomicFile::~AtomicFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_ && !temp_path_.empty()) g_unlink(temp_path_.c_str());
}

void AtomicFile::Fail(int error_number) {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_path_.empty()) {
    g_unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  throw Error(failure_prefix_ + SystemReason(error_number));
}

void AtomicFile::Write(std::string_view bytes) {
  // A writer that already failed or committed has no file left to write.
  if (stream_ == nullptr) Fail(EBADF);
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
    Fail(errno != 0 ? errno : EIO);
  }
}

void AtomicFile::Commit() {
  if (stream_ == nullptr) Fail(EBADF);
  errno = 0;
  if (std::fflush(stream_) != 0) Fail(errno != 0 ? errno : EIO);
  if (fsync(fileno(stream_)) != 0) Fail(errno);
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0) Fail(errno);
  if (g_rename(temp_path_.c_str(), target_path_.c_str()) != 0) Fail(errno);
  committed_ = true;
  temp_path_.clear();
  SyncDirectory(DirectoryOf(target_path_));
}

void WriteFileAtomically(const std::string& path, std::string_view content,
                         const std::string& failure_prefix) {
  AtomicFile file(path, failure_prefix);
  file.Write(content);
  file.Commit();
}

std::string SystemReason(int error_number) { return g_strerror(error_number); }

}  // namespace orvantis
