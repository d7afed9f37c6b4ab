#include "base/startup_settings.h"

#include <glib.h>

#include "base/config_paths.h"
#include "base/texts.h"

namespace orvantis {

namespace {

constexpr const char* kFirstPageSection = "FirstPage";
constexpr const char* kFirstPageKey = "FirstPage";
constexpr const char* kWidthSection = "ScreenWidth";
constexpr const char* kWidthKey = "Default";

bool FileExists(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

}  // namespace

std::string WidthStatusText(std::string_view label) {
  return std::string(texts::kStatusTextPrefix) + std::string(label) + texts::kStatusTextSuffix;
}

StartupChoices ReadStartupChoices(const SettingsFile& settings,
                                  const std::string& builtin_address) {
  StartupChoices choices;
  choices.start_page = settings.ReadString(kFirstPageSection, kFirstPageKey, builtin_address);
  // Trimming only decides emptiness; a start page with blanks is kept as is.
  if (Trimmed(choices.start_page).empty()) choices.start_page = builtin_address;
  const int32_t index = settings.ReadInteger(kWidthSection, kWidthKey, 0);
  if (index >= 0 && index <= int(kWidthChoices.size()) - 2) choices.width_index = index;
  return choices;
}

void WriteWidthIndex(const SettingsFile& settings, int index) {
  settings.WriteString(kWidthSection, kWidthKey, std::to_string(index));
}

void WriteStartPage(const SettingsFile& settings, const std::string& address) {
  settings.WriteString(kFirstPageSection, kFirstPageKey, address);
}

std::string BuiltinAddress() {
  // Next to an installed program, or next to the binary in a build tree.
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  std::string exe_dir;
  if (exe) {
    gchar* dir = g_path_get_dirname(exe);
    exe_dir = dir;
    g_free(dir);
    g_free(exe);
  }
  std::string candidates[] = {
      BuildPath(exe_dir, "share/orvantis/about.html"),
      BuildPath(exe_dir, "../share/orvantis/about.html"),
  };
  for (const std::string& path : candidates) {
    if (!exe_dir.empty() && FileExists(path)) {
      gchar* canonical = g_canonicalize_filename(path.c_str(), nullptr);
      gchar* uri = g_filename_to_uri(canonical, nullptr, nullptr);
      std::string address = uri ? uri : "";
      g_free(uri);
      g_free(canonical);
      if (!address.empty()) return address;
    }
  }
  return "about:blank";
}

}  // namespace orvantis
