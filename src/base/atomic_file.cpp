#include "base/atomic_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/config_paths.h"
#include "base/error.h"
#include "base/glib_string.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// The mode an ordinary new file is asked for; the umask takes its part.
constexpr int kNewFileMode = 0666;
// Links followed before giving up, as the system does for a path.
constexpr int kMaxLinkDepth = 40;
// Short and ours, so that a long target name still leaves room for it.
constexpr const char* kTemporaryName = ".orvantis-XXXXXX";

std::string DirectoryOf(const std::string& path) {
  return TakeGlibString(g_path_get_dirname(path.c_str()));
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

bool IsUntrustedLink(const std::string& link) {
  struct stat link_stat;
  struct stat folder_stat;
  if (lstat(link.c_str(), &link_stat) != 0 || !S_ISLNK(link_stat.st_mode)) return false;
  if (stat(DirectoryOf(link).c_str(), &folder_stat) != 0) return false;
  constexpr mode_t kSharedFolder = S_ISVTX | S_IWOTH;
  if ((folder_stat.st_mode & kSharedFolder) != kSharedFolder) return false;
  return link_stat.st_uid != folder_stat.st_uid && link_stat.st_uid != geteuid();
}

WriteTarget ResolveWriteTarget(const std::string& path) {
  std::string current = path;
  for (int depth = 0;; ++depth) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) return {current, nullptr};  // a new name
    if (S_ISREG(st.st_mode)) return {current, nullptr};
    if (!S_ISLNK(st.st_mode)) return {current, texts::kWriteTargetNotRegular};
    if (depth == kMaxLinkDepth) return {current, texts::kWriteTargetTooManyLinks};
    // Checked here because a rename never follows a link, so the kernel's
    // own check of links in shared folders would not apply.
    if (IsUntrustedLink(current)) return {current, texts::kWriteTargetUntrustedLink};
    g_autofree gchar* target = g_file_read_link(current.c_str(), nullptr);
    if (!target) return {current, texts::kWriteTargetNotRegular};
    current =
        g_path_is_absolute(target) ? std::string(target) : BuildPath(DirectoryOf(current), target);
  }
}

AtomicFile::AtomicFile(std::string target_path, const std::string& failure_prefix)
    : target_path_(std::move(target_path)), failure_prefix_(failure_prefix) {
  WriteTarget target = ResolveWriteTarget(target_path_);
  if (target.refusal != nullptr) throw Error(failure_prefix_ + target.refusal);
  resolved_path_ = std::move(target.path);
  std::string pattern = BuildPath(DirectoryOf(resolved_path_), kTemporaryName);
  // Created with 0666, so the umask decides as for any new file.
  int fd = g_mkstemp_full(pattern.data(), O_RDWR | O_CLOEXEC, kNewFileMode);
  if (fd < 0) Fail(errno);
  temp_path_ = pattern;

  // A replacement looks like the file it replaces.
  struct stat target_stat;
  if (stat(resolved_path_.c_str(), &target_stat) == 0 &&
      fchmod(fd, target_stat.st_mode & 07777) != 0) {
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
  if (g_rename(temp_path_.c_str(), resolved_path_.c_str()) != 0) Fail(errno);
  committed_ = true;
  temp_path_.clear();
  SyncDirectory(DirectoryOf(resolved_path_));
}

void WriteFileAtomically(const std::string& path, std::string_view content,
                         const std::string& failure_prefix) {
  AtomicFile file(path, failure_prefix);
  file.Write(content);
  file.Commit();
}

void MakeFolders(const std::string& path, const std::string& failure_prefix) {
  if (path.empty()) return;
  // Each part from the top, so the checks see the path as the kernel walks it.
  std::vector<std::string> parts;
  for (std::string current = path;;) {
    parts.push_back(current);
    const std::string parent = DirectoryOf(current);
    if (parent == current || parent == ".") break;
    current = parent;
  }
  std::vector<std::string> missing;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    struct stat st;
    if (lstat(part->c_str(), &st) != 0) {
      if (errno != ENOENT) throw Error(failure_prefix + SystemReason(errno));
      missing.push_back(*part);
      continue;
    }
    if (!missing.empty()) continue;  // below a missing part: made, not checked
    if (S_ISLNK(st.st_mode)) {
      if (IsUntrustedLink(*part)) throw Error(failure_prefix + texts::kWriteTargetUntrustedLink);
      if (stat(part->c_str(), &st) != 0) throw Error(failure_prefix + SystemReason(errno));
    }
    if (!S_ISDIR(st.st_mode)) throw Error(failure_prefix + SystemReason(ENOTDIR));
  }
  for (const std::string& part : missing) {
    if (g_mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      throw Error(failure_prefix + SystemReason(errno));
    }
  }
}

std::FILE* CreateFileInPlace(const std::string& path, const std::string& failure_prefix) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      throw Error(failure_prefix + texts::kWriteTargetNotRegular);
    }
    if (g_unlink(path.c_str()) != 0 && errno != ENOENT) {
      throw Error(failure_prefix + SystemReason(errno));
    }
  }
  // O_EXCL: whatever appeared at the name since is not written through.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  if (fd < 0) throw Error(failure_prefix + SystemReason(errno));
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    const int error_number = errno;
    close(fd);
    g_unlink(path.c_str());
    throw Error(failure_prefix + SystemReason(error_number));
  }
  return stream;
}

std::string SystemReason(int error_number) { return g_strerror(error_number); }

}  // namespace orvantis
