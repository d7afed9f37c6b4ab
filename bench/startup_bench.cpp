// Start-up figures of the real program, printed, not asserted:
//  - process start to the start page's first load-finished, median of 5, for
//    the program and for a bare WebKitGTK window built in the same run;
//  - with a history of 100,000 addresses: loading it at start-up and
//    opening the address drop-down.
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <spawn.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/config_paths.h"
#include "base/glib_string.h"
#include "base/history_file.h"
#include "base/startup_settings.h"
#include "browser/webkit_engine.h"
#include "ui/main_window.h"

// Handed to posix_spawn in TimeChild so that a child starts with this process's environment,
// display settings included.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Not const, since main replaces it when a count is given, before BenchLongHistory reads it.
int kHistorySize = 100000;

// On Linux the steady clock has one epoch for every process on the machine, so TimeChild can
// subtract its own start time from a time printed by a child.
double NowMs() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

std::string MakeTempDir() {
  return orvantis::TakeGlibString(g_dir_make_tmp("orvantis-bench-XXXXXX", nullptr));
}

// Child modes print the steady-clock time of the first load-finished.
int RunProgramUntilLoaded(const std::string& config) {
  int argc = 1;
  char name[] = "orvantis";
  char* args[] = {name, nullptr};
  char** argv = args;
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  orvantis::TForm1 form(config);
  // Set before FormCreate, so a load that starts there cannot finish unnoticed.
  form.engine().on_load_finished = [] {
    std::printf("%.3f\n", NowMs());
    // Stdout is a pipe here and therefore fully buffered; without the flush the parent would get
    // the line only when this process exits.
    std::fflush(stdout);
    Gtk::Main::quit();
  };
  form.FormCreate();
  form.show();
  Gtk::Main::run();
  return 0;
}

int RunBareUntilLoaded(const std::string& address) {
  int argc = 1;
  char name[] = "bare";
  char* args[] = {name, nullptr};
  char** argv = args;
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  Gtk::Window window;
  window.set_default_size(1400, 900);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window.gobj()), view);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     // The signal also reports a load's earlier stages, such as started and
                     // committed; only the last one is timed, to match the program's own
                     // measurement.
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::printf("%.3f\n", NowMs());
                     std::fflush(stdout);
                     Gtk::Main::quit();
                   }),
                   nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
  window.show_all();
  Gtk::Main::run();
  return 0;
}

// Starts this program again in `mode` and returns process start to loaded.
double TimeChild(const std::string& mode, const std::string& argument) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, so the time it prints arrives
  // at the read below.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string self = "/proc/self/exe";
  std::vector<char*> args = {self.data(), const_cast<char*>(mode.c_str()),
                             const_cast<char*>(argument.c_str()), nullptr};
  // Taken right before the spawn, so creating the process and loading the executable count towards
  // the figure.
  const double started = NowMs();
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), &actions, nullptr, args.data(), environ) != 0) return -1;
  // The parent must give up its own write end, or the read would never see end of file if the
  // child ended without printing.
  close(pipe_fds[1]);
  char buffer[64] = {};
  // Blocks until the child flushes its one short line. The byte held back stays zero and ends the
  // string for atof.
  ssize_t got = read(pipe_fds[0], buffer, sizeof buffer - 1);
  close(pipe_fds[0]);
  int status = 0;
  // Waiting for the exit as well keeps a child that is still shutting down from slowing the next
  // run.
  waitpid(child, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (got <= 0) return -1;
  // A start at 5000.0 and a printed 5820.500 give 820.5 ms.
  return std::atof(buffer) - started;
}

// Sorts its own copy and takes the middle element, index 2 of five. The list must not be empty;
// with an even count the upper of the two middle values is returned.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BenchStartup() {
  const std::string config = MakeTempDir();
  std::vector<double> program, bare;
  // The two kinds take turns, so a change in the machine's load during the bench falls on both
  // alike.
  for (int run = 0; run < 5; ++run) {
    program.push_back(TimeChild("--program", config));
    bare.push_back(TimeChild("--bare", orvantis::BuiltinAddress()));
  }
  const double p = Median(program), b = Median(bare);
  std::printf("start to first load-finished (median of 5)\n");
  std::printf("  Orvantis          %8.1f ms\n", p);
  std::printf("  bare WebKit view  %8.1f ms\n", b);
  std::printf("  ratio             %8.2f   (goal: at most 1.20)\n\n", p / b);
}

void BenchLongHistory(int argc, char** argv) {
  const std::string config = MakeTempDir();
  std::vector<std::string> addresses;
  for (int i = 0; i < kHistorySize; ++i)
    addresses.push_back("https://example.org/page/" + std::to_string(i) +
                        "?q=" + std::to_string(i * 7));
  // Has to be on disk before FormCreate, whose timing includes loading it.
  orvantis::SaveHistoryFile(orvantis::HistoryPathIn(config), addresses);

  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  orvantis::TForm1 form(config);
  // Starts after the toolkit and the form's constructor, so neither is part of create_ms.
  double started = NowMs();
  form.FormCreate();
  const double create_ms = NowMs() - started;
  form.show();
  while (Gtk::Main::events_pending()) Gtk::Main::iteration();

  started = NowMs();
  form.CmbURL.popup();
  // The non-blocking iteration lets the 60-second limit be checked even when no event arrives.
  while (!form.CmbURL.property_popup_shown().get_value() && NowMs() - started < 60000)
    Gtk::Main::iteration(false);
  while (Gtk::Main::events_pending()) Gtk::Main::iteration();
  // Read after the queue has drained, so the work that showing the list sets off is counted too.
  const double popup_ms = NowMs() - started;
  form.CmbURL.popdown();

  std::printf("history of %zu addresses\n", addresses.size());
  std::printf("  start-up (FormCreate, history load included) %8.1f ms   (goal: under 500)\n",
              create_ms);
  std::printf("  opening the address drop-down               %8.1f ms   (goal: under 500)\n",
              popup_ms);
}

}  // namespace

int main(int argc, char** argv) {
  // The child modes come first because TimeChild starts this same executable with exactly a mode
  // and one argument.
  if (argc == 3 && std::string(argv[1]) == "--program") return RunProgramUntilLoaded(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--bare") return RunBareUntilLoaded(argv[2]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // "history [count]" runs only the second half.
  const bool history_only = argc >= 2 && std::string(argv[1]) == "history";
  // "history 5000" measures with 5,000 addresses.
  if (argc == 3) kHistorySize = std::atoi(argv[2]);
  // Hides this program's own words from the toolkit, which is given argc and argv next.
  if (history_only) argc = 1;
  if (!history_only) BenchStartup();
  BenchLongHistory(argc, argv);
  return 0;
}
