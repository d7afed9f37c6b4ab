#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orvantis {

// Writes a file so that it is replaced as a whole or not at all: the content
// goes to a temporary file in the target's folder, which is flushed, synced
// and renamed over the target by Commit(). Until Commit() succeeds the
// target keeps its old content (or stays absent); destroying an uncommitted
// writer removes the temporary file.
//
// A target that is a symbolic link is followed: the file it points to is
// the one replaced, in its own folder, and the link stays. The target must
// be a regular file or a new name (see ResolveWriteTarget). A replaced file
// keeps its permission bits; a new one gets 0666 less the umask. The
// temporary file has a short name of its own (".orvantis-XXXXXX"), so a
// target name of any allowed length can be written.
class AtomicFile {
 public:
  // Creates the temporary file. Throws Error(failure_prefix + system
  // reason) when it cannot be created.
  AtomicFile(std::string target_path, const std::string& failure_prefix);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The open stream of the temporary file, for writers that want a FILE*.
  std::FILE* stream() { return stream_; }

  // Appends bytes; throws Error(failure_prefix + reason) on a failed write.
  void Write(std::string_view bytes);

  // Flushes, syncs, closes and renames the temporary file over the target.
  // Throws Error(failure_prefix + reason) on any failure; the target is then
  // untouched and the temporary file is removed.
  void Commit();

  // The path as given, and the file actually replaced (links followed).
  const std::string& target_path() const { return target_path_; }
  const std::string& resolved_path() const { return resolved_path_; }

 private:
  [[noreturn]] void Fail(int error_number);

  std::string target_path_;
  std::string resolved_path_;
  std::string temp_path_;
  std::string failure_prefix_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

// Replaces the file at `path` with `content` through an AtomicFile.
void WriteFileAtomically(const std::string& path, std::string_view content,
                         const std::string& failure_prefix);

// Where a write to `path` goes: every symbolic link of its last component
// followed (a link to a link too, up to a sane depth); a link to a missing
// file gives that file's path. `refusal` is the reason, in the user's words,
// not to write at all: the path names a device, FIFO, socket or folder, or
// it passes through a link the kernel itself would refuse to follow (a link
// in a sticky, world-writable folder such as /tmp owned neither by the
// folder's owner nor by this process's user), so a link planted by another
// user cannot turn the write onto a file of ours elsewhere.
struct WriteTarget {
  std::string path;
  const char* refusal = nullptr;
};
WriteTarget ResolveWriteTarget(const std::string& path);

// Makes the folder `path` and the missing folders above it, as `mkdir -p`
// does (new folders get 0777 less the umask), and checks the ones that are
// there as ResolveWriteTarget checks a file: a link planted by another user
// in a shared folder is not passed through, and every part must be a
// folder. Throws Error(failure_prefix + reason) before anything is made.
void MakeFolders(const std::string& path, const std::string& failure_prefix);

// Opens a new file at `path` for writing without following anything at
// that name: an old file or symbolic link there is removed first, and the
// file is created only if the name is then free. For names the program
// makes up in a folder of its own (a report's thumbnails), where a link
// planted there must not turn the write elsewhere. Throws
// Error(failure_prefix + reason); a device, FIFO, socket or folder at the
// name is refused.
std::FILE* CreateFileInPlace(const std::string& path, const std::string& failure_prefix);

// The system's reason for an errno value, in the user's language.
std::string SystemReason(int error_number);

}  // namespace orvantis
