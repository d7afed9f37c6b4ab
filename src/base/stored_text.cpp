#include "base/stored_text.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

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
// cannot start a character, so that one bad byte costs only itself.
std::string DecodeGb18030(std::string_view bytes) {
  GIConv converter = g_iconv_open("UTF-8", "GB18030");
  if (converter == reinterpret_cast<GIConv>(-1)) {
    // Without the converter the best left is to keep the ASCII part.
    std::string out;
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out.push_back(c);
      } else {
        out.append(kReplacement);
      }
    }
    return out;
  }

  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  // iconv does not write through its input pointer.
  gchar* in = const_cast<gchar*>(bytes.data());
  gsize in_left = bytes.size();
  char buffer[4096];
  while (in_left > 0) {
    gchar* write = buffer;
    gsize out_left = sizeof buffer;
    gsize result = g_iconv(converter, &in, &in_left, &write, &out_left);
    int error_number = errno;
    out.append(buffer, static_cast<size_t>(write - buffer));
    if (result != static_cast<gsize>(-1) || error_number == E2BIG) continue;
    // An invalid or truncated sequence: replace its first byte, go on.
    out.append(kReplacement);
    ++in;
    --in_left;
    g_iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  g_iconv_close(converter);
  return out;
}

}  // namespace

std::string DecodeStoredText(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) {
    // The mark says UTF-8, so damage is repaired rather than reinterpreted.
    return RepairedUtf8(bytes.substr(kByteOrderMark.size()));
  }
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeGb18030(bytes);
}

std::optional<std::string> ReadFileBytes(const std::string& path, int* error_number) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error_number = errno;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      *error_number = errno;
      close(fd);
      return std::nullopt;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  return bytes;
}

}  // namespace orvantis
