// Integration tests run the real window and WebKit under an X server
// (xvfb-run), each test in its own process.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browser/webkit_engine.h"

namespace {

// The tests' own home, configuration, data, cache and download folders, so
// that nothing a test page does can reach the user's files. Set before
// anything reads them (GLib keeps the first answer).
std::string UseTemporaryHome() {
  gchar* made = g_dir_make_tmp("orvantis-home-XXXXXX", nullptr);
  if (made == nullptr) return "";
  const std::filesystem::path home(made);
  g_free(made);
  for (const char* folder : {".config", ".local/share", ".cache", "Downloads"}) {
    std::filesystem::create_directories(home / folder);
  }
  std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  g_setenv("HOME", home.c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), TRUE);
  return home.string();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const std::string home = UseTemporaryHome();
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  if (!home.empty()) std::filesystem::remove_all(home, ignored);
  return result;
}
