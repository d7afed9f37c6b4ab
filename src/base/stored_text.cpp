#include "base/stored_text.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/atomic_file.h"
#include "base/file_checks.h"
#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// GLib's validator rejects NUL bytes, but a NUL is a valid character here;
// the readers decide for themselves what a NUL means. So the text is checked
// piece by piece between NULs.
bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t nul = bytes.find('\0');
    std::string_view piece = bytes.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    bytes.remove_prefix(nul + 1);
  }
  return true;
}

// UTF-8 with every byte that starts no valid sequence replaced by U+FFFD.
std::string RepairedUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const gchar* end = nullptr;
    g_utf8_validate_len(bytes.data(), bytes.size(), &end);
    size_t good = static_cast<size_t>(end - bytes.data());
    out.append(bytes.substr(0, good));
    bytes.remove_prefix(good);
    if (bytes.empty()) break;
    if (bytes.front() == '\0') {
      out.push_back('\0');
    } else {
      out.append(kReplacement);
    }
    bytes.remove_prefix(1);
  }
  return out;
}

// GB18030 to UTF-8 through iconv, one replacement character per byte that
// cannot start a character, so that one bad byte costs only itself. The
// converter is opened once per text, not once per line.
class Gb18030Decoder {
 public:
  Gb18030Decoder() = default;
  ~Gb18030Decoder() {
    if (converter_ != kNone) g_iconv_close(converter_);
  }
  Gb18030Decoder(const Gb18030Decoder&) = delete;
  Gb18030Decoder& operator=(const Gb18030Decoder&) = delete;

  void AppendTo(std::string& out, std::string_view bytes) {
    if (converter_ == kNone) converter_ = g_iconv_open("UTF-8", "GB18030");
    if (converter_ == kNone) {
      // Without the converter the best left is to keep the ASCII part.
      for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
          out.push_back(c);
        } else {
          out.append(kReplacement);
        }
      }
      return;
    }
    // iconv does not write through its input pointer.
    gchar* in = const_cast<gchar*>(bytes.data());
    gsize in_left = bytes.size();
    char buffer[4096];
    while (in_left > 0) {
      gchar* write = buffer;
      gsize out_left = sizeof buffer;
      gsize result = g_iconv(converter_, &in, &in_left, &write, &out_left);
      int error_number = errno;
      out.append(buffer, static_cast<size_t>(write - buffer));
      if (result != static_cast<gsize>(-1) || error_number == E2BIG) continue;
      // An invalid or truncated sequence: replace its first byte, go on.
      out.append(kReplacement);
      ++in;
      --in_left;
      g_iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    }
  }

 private:
  static inline const GIConv kNone = reinterpret_cast<GIConv>(-1);
  GIConv converter_ = kNone;
};

}  // namespace

std::string DecodeStoredText(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) {
    // The mark says UTF-8, so damage is repaired rather than reinterpreted.
    return RepairedUtf8(bytes.substr(kByteOrderMark.size()));
  }
  std::string out;
  out.reserve(bytes.size());
  Gb18030Decoder gb18030;
  // CR and LF are never part of a GB18030 character, so splitting there
  // first cannot cut one.
  while (!bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    const std::string_view line = bytes.substr(0, end);
    if (IsValidUtf8(line)) {
      out.append(line);
    } else {
      gb18030.AppendTo(out, line);
    }
    if (end == std::string_view::npos) break;
    out.push_back(bytes[end]);
    bytes.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string> ReadFileBytes(const std::string& path, ReadFailure* failure,
                                         size_t limit) {
  const auto fail = [failure](int error_number, std::string reason) {
    failure->error_number = error_number;
    failure->reason = std::move(reason);
    return std::nullopt;
  };
  std::string reason;
  int error_number = 0;
  const int fd = OpenRegularFile(path, &reason, &error_number);
  if (fd < 0) return fail(error_number, reason);
  struct FdCloser {
    int fd;
    ~FdCloser() { close(fd); }
  } closer{fd};

  struct stat info;
  if (fstat(fd, &info) != 0) return fail(errno, SystemReason(errno));
  const std::string too_large =
      FormatText(texts::kStoredFileTooLarge, {{"limit", std::to_string(limit >> 20)}});
  if (uint64_t(info.st_size) > limit) return fail(EFBIG, too_large);

  std::string bytes;
  bytes.reserve(size_t(info.st_size));
  char buffer[65536];
  // A file that grows while it is read still stops at the limit.
  while (bytes.size() <= limit) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(errno, SystemReason(errno));
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  if (bytes.size() > limit) return fail(EFBIG, too_large);
  return bytes;
}

}  // namespace orvantis
