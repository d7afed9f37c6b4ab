#pragma once

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/glib_string.h"

namespace orvantis::testing {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the test ends.
class TempDir {
 public:
  TempDir() { path_ = TakeGlibString(g_dir_make_tmp("orvantis-test-XXXXXX", nullptr)); }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const {
    return (std::filesystem::path(path_) / name).string();
  }
  // The names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `utf8` in GB18030, the encoding of files made on the original platform.
inline std::string Gb18030(std::string_view utf8) {
  gsize written = 0;
  g_autofree gchar* bytes = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), "GB18030",
                                      "UTF-8", nullptr, &written, nullptr);
  return bytes ? std::string(bytes, written) : std::string();
}

}  // namespace orvantis::testing
