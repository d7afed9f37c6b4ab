// Integration tests run the real window and WebKit under an X server
// (xvfb-run). CTest runs each suite in one process (test_groups.h); the
// toolkit is started once per process and every test makes and ends its own
// windows.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "browser/webkit_engine.h"
#include "integration/test_groups.h"
#include "ui/message_box.h"
#include "ui/save_dialog.h"
#include "ui/width_dialog.h"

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

// A session of the process's own, so that test processes sharing a display
// share nothing through it: a runtime folder in the temporary home (the
// engine's sandbox keeps its folders there), and a message bus of its own
// that starts no services (session_bus.conf). Without one, the first
// client would start a bus on demand and publish it on the display, with
// an accessibility bus whose socket lives in that process's home; later
// processes would find both there after the home was removed, and the
// engine's sandbox would fail to bind the gone folder. The bus also stands
// for the accessibility bus (AT_SPI_BUS_ADDRESS is read before the
// display's), so an address another program left on the display is never
// used. Ends the bus when it goes.
class OwnSession {
 public:
  explicit OwnSession(const std::string& home) {
    if (home.empty()) {
      failure_ = "no temporary home";
      return;
    }
    const std::string runtime = home + "/run";
    g_mkdir_with_parents(runtime.c_str(), 0700);
    g_setenv("XDG_RUNTIME_DIR", runtime.c_str(), TRUE);
    const std::string config = "--config-file=" ORVANTIS_TEST_BUS_CONFIG;
    const std::string address = "--address=unix:dir=" + runtime;
    const char* argv[] = {"dbus-daemon", config.c_str(),      address.c_str(),
                          "--nofork",    "--print-address=1", nullptr};
    int out = -1;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &bus_, nullptr, &out, nullptr, &error)) {
      failure_ = std::string("cannot start dbus-daemon: ") + error->message;
      return;
    }
    // The bus prints its address once it listens.
    std::string line;
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    close(out);
    if (line.empty()) {
      failure_ = "dbus-daemon gave no address";
      return;
    }
    g_setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), TRUE);
    g_setenv("AT_SPI_BUS_ADDRESS", line.c_str(), TRUE);
    // The web processes stay off it: no registry answers there.
    g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", TRUE);
  }
  ~OwnSession() {
    if (bus_ == 0) return;
    kill(bus_, SIGTERM);
    waitpid(bus_, nullptr, 0);
    g_spawn_close_pid(bus_);
  }
  OwnSession(const OwnSession&) = delete;
  OwnSession& operator=(const OwnSession&) = delete;

  // Why the session could not be made, or empty.
  const std::string& failure() const { return failure_; }

 private:
  GPid bus_ = 0;
  std::string failure_;
};

// Keeps the tests of one process apart: what a test leaves behind fails
// that test, not the next one, which would be blamed for it.
class LeftBehindCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { before_ = Toplevels(); }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // A hook left set would answer the next test's dialogs, through
    // references to this test's ended frame.
    if (orvantis::g_message_box_shown || orvantis::g_save_dialog_shown ||
        orvantis::g_width_dialog_shown) {
      ADD_FAILURE() << "the test left a dialog hook set";
      orvantis::g_message_box_shown = nullptr;
      orvantis::g_save_dialog_shown = nullptr;
      orvantis::g_width_dialog_shown = nullptr;
    }
    // Let destroyed windows finish going.
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    for (GtkWindow* window : Toplevels()) {
      if (before_.count(window) == 0 && gtk_widget_get_visible(GTK_WIDGET(window))) {
        const char* title = gtk_window_get_title(window);
        ADD_FAILURE() << "the test left a window open: " << G_OBJECT_TYPE_NAME(window) << " \""
                      << (title ? title : "") << "\"";
      }
    }
  }

 private:
  static std::set<GtkWindow*> Toplevels() {
    std::set<GtkWindow*> windows;
    GList* list = gtk_window_list_toplevels();
    for (GList* item = list; item != nullptr; item = item->next) {
      windows.insert(GTK_WINDOW(item->data));
    }
    g_list_free(list);
    return windows;
  }

  std::set<GtkWindow*> before_;
};

// Our own flags, taken out of argv before the toolkit reads it.
constexpr const char kListGroups[] = "--orvantis_list_groups";
constexpr const char kExpectTests[] = "--orvantis_expect_tests=";

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool list_groups = false;
  int expected_tests = -1;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kListGroups) == 0) {
      list_groups = true;
    } else if (g_str_has_prefix(argv[i], kExpectTests)) {
      expected_tests = std::atoi(argv[i] + std::strlen(kExpectTests));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // Listing tests or groups needs no display.
  if (list_groups) {
    // One line per CTest test: its name, its gtest filter, how many tests it runs.
    for (const auto& group : orvantis::testing::TestGroups(*::testing::UnitTest::GetInstance())) {
      std::printf("%s %s %d\n", group.name.c_str(), group.filter.c_str(), group.count);
    }
    return 0;
  }
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const std::string home = UseTemporaryHome();
  auto session = std::make_unique<OwnSession>(home);
  if (!session->failure().empty()) {
    std::fprintf(stderr, "No session of its own: %s\n", session->failure().c_str());
    return 1;
  }
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftBehindCheck);
  int result = RUN_ALL_TESTS();
  // A filter that matched fewer tests than its group holds would drop
  // checks and still pass.
  const int ran = ::testing::UnitTest::GetInstance()->test_to_run_count();
  if (expected_tests >= 0 && ran != expected_tests) {
    std::fprintf(stderr, "Ran %d tests where %d were expected.\n", ran, expected_tests);
    result = 1;
  }
  session.reset();
  std::error_code ignored;
  if (!home.empty()) std::filesystem::remove_all(home, ignored);
  return result;
}
