#include "command/capture_command.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtkmm/main.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_checks.h"
#include "base/glib_string.h"
#include "base/texts.h"
#include "capture/page_capture.h"
#include "command/capture_report.h"
#include "command/cli_options.h"
#include "command/cli_plan.h"
#include "command/private_display.h"
#include "command/view_session.h"

namespace orvantis {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kCommandName = "orvantis capture";

volatile std::sig_atomic_t g_stop_signal = 0;

void PrintError(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kCommandName, text.c_str());
}

// The signals that end a run; each only asks the run to stop, so the
// picture's files are removed and the private display is ended on the way
// out. The flag is set in the handler itself, before anything else of the
// process runs: Ctrl+C also ends the web processes, and their end must be
// seen as the stop it is, not as a failed picture. A pipe wakes the main
// loop.
class StopSignals {
 public:
  StopSignals() {
    if (!g_unix_open_pipe(wake_, FD_CLOEXEC, nullptr)) wake_[0] = wake_[1] = -1;
    // Neither end may block: not the handler's write, not the draining read.
    for (int fd : wake_) {
      if (fd >= 0) g_unix_set_fd_nonblocking(fd, TRUE, nullptr);
    }
    wake_fd_ = wake_[1];
    if (wake_[0] >= 0) {
      source_ = g_unix_fd_add(
          wake_[0], G_IO_IN,
          [](int fd, GIOCondition, gpointer) -> gboolean {
            char drained[16];
            while (read(fd, drained, sizeof drained) > 0) {
            }
            return G_SOURCE_CONTINUE;
          },
          nullptr);
    }
    struct sigaction action {};
    action.sa_handler = [](int signal) {
      g_stop_signal = signal;
      if (wake_fd_ >= 0) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t written = write(wake_fd_, "", 1);
        errno = saved;
      }
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &before_[i]);
  }
  ~StopSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before_[i], nullptr);
    wake_fd_ = -1;
    if (source_) g_source_remove(source_);
    for (int fd : wake_) {
      if (fd >= 0) close(fd);
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static inline volatile std::sig_atomic_t wake_fd_ = -1;
  int wake_[2] = {-1, -1};
  guint source_ = 0;
  struct sigaction before_[std::size(kSignals)]{};
};

// Copies the file at `path` to standard output a piece at a time, so a
// picture of any size passes through a small buffer.
void CopyToStandardOutput(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                           &std::fclose);
  if (!in) throw Error(texts::kCliStandardOutputFailed + SystemReason(errno));
  std::vector<char> buffer(size_t(1) << 20);
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
    if (std::fwrite(buffer.data(), 1, got, stdout) != got) {
      throw Error(texts::kCliStandardOutputFailed + SystemReason(errno));
    }
  }
  if (std::ferror(in.get())) throw Error(texts::kCliStandardOutputFailed + SystemReason(errno));
  if (std::fflush(stdout) != 0) throw Error(texts::kCliStandardOutputFailed + SystemReason(errno));
}

// A name for the picture on its way to standard output.
std::string TemporaryPicturePath() {
  gchar* path = nullptr;
  const int fd = g_file_open_tmp("orvantis-capture-XXXXXX", &path, nullptr);
  if (fd < 0) return "";
  close(fd);
  return TakeGlibString(path);
}

PictureReport ReportFor(const PlannedPicture& picture) {
  PictureReport report;
  report.address = picture.given;
  report.url = picture.address;
  report.width = picture.width;
  report.file = picture.file.empty() ? "-" : picture.file;
  return report;
}

class Run {
 public:
  explicit Run(const CaptureOptions& options)
      : options_(options), reports_(options.output == "-" ? stderr : stdout) {}

  void Report(const PictureReport& report) {
    errno = 0;
    const bool written = std::fprintf(reports_, "%s\n", ReportLine(report).c_str()) >= 0 &&
                         std::fflush(reports_) == 0;
    // A report that is lost fails the run; said once, as the rest follow it.
    if (!written && !report_lost_) {
      report_lost_ = true;
      PrintError(texts::kCliReportWriteFailed + SystemReason(errno != 0 ? errno : EIO));
    }
    if (report.status == kStatusFailed) {
      ++failed_;
      // The JSON line may go to a file; the reason is also for the person watching.
      if (reports_ != stderr) {
        PrintError(report.address + " (" + std::to_string(report.width) + "): " + report.error);
      }
    }
  }

  // `next` is the picture after this one, if any, so its page can load meanwhile.
  void Capture(ViewSession& session, const PlannedPicture& picture, const PlannedPicture* next) {
    const gint64 start = g_get_monotonic_time();
    PictureReport report = ReportFor(picture);
    std::string temporary;
    if (picture.file.empty()) {
      temporary = TemporaryPicturePath();
    } else {
      // A template with folders makes them; a failure shows when writing.
      g_autofree gchar* folder = g_path_get_dirname(picture.file.c_str());
      g_mkdir_with_parents(folder, 0777);
    }
    if (options_.timings) {
      PictureTimings timings;
      timings.display_start_us = std::exchange(display_start_us_, 0);
      report.timings = timings;
    }
    try {
      session.Capture(picture, next, temporary, report);
      if (!temporary.empty() && report.status == kStatusOk) {
        const gint64 copy_start = g_get_monotonic_time();
        CopyToStandardOutput(temporary);
        if (report.timings) report.timings->write_us += g_get_monotonic_time() - copy_start;
      }
    } catch (const CaptureCancelled&) {
      if (!temporary.empty()) g_unlink(temporary.c_str());
      report.status = kStatusCancelled;
      report.milliseconds = (g_get_monotonic_time() - start) / 1000;
      Report(report);
      throw;
    } catch (const std::exception& error) {
      report.status = kStatusFailed;
      report.error = error.what();
    }
    if (!temporary.empty()) g_unlink(temporary.c_str());
    if (report.status == kStatusOk && !options_.compare_with.empty() && !picture.file.empty()) {
      CompareWithEarlier(picture.file, report);
    }
    report.milliseconds = (g_get_monotonic_time() - start) / 1000;
    Report(report);
  }

  // The run's start before its first picture (PictureTimings::display_start_us).
  void SetDisplayStart(int64_t us) { display_start_us_ = us; }

  // Pictures that failed or differ from the earlier ones, or a report that
  // could not be written.
  bool failed() const { return failed_ > 0 || different_ > 0 || report_lost_; }

 private:
  // --compare-with: the picture of the same name in that folder (a name
  // with its folders when the template makes relative ones) against the
  // new one; a new picture without an earlier one is "added".
  void CompareWithEarlier(const std::string& file, PictureReport& report) {
    const std::string name =
        g_path_is_absolute(file.c_str()) ? TakeGlibString(g_path_get_basename(file.c_str())) : file;
    g_autofree gchar* earlier =
        g_build_filename(options_.compare_with.c_str(), name.c_str(), nullptr);
    report.compared_with = earlier;
    const bool exists = g_file_test(earlier, G_FILE_TEST_EXISTS);
    report.compare = CompareFiles(exists ? earlier : "", file, CompareSettings{});
    if (report.compare->status != "same") ++different_;
  }

  const CaptureOptions& options_;
  std::FILE* reports_;
  int failed_ = 0;
  int different_ = 0;
  bool report_lost_ = false;
  int64_t display_start_us_ = 0;
};

// The toolkit on the private display. Its requests are sent before the
// server ends; the process does not run the toolkit after that.
class ToolkitOnDisplay {
 public:
  ToolkitOnDisplay() {
    if (!gtk_init_check(nullptr, nullptr)) throw Error(texts::kCliToolkitFailed);
    EndWithMessageWhenDisplayLost(std::string(kCommandName) + ": " + texts::kCliDisplayLost);
    Gtk::Main::init_gtkmm_internals();
  }
  ~ToolkitOnDisplay() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  }
};

// The toolkit on the private display, and the pictures through one session.
void CaptureAll(const CaptureOptions& options, const std::vector<PlannedPicture>& pictures,
                Run& run) {
  const gint64 start = g_get_monotonic_time();
  int widest = 0;
  for (const PlannedPicture& picture : pictures) widest = std::max(widest, picture.width);
  // Room for two views, one above the other, when one can load while the
  // other is captured (ViewSession).
  const int view_rows =
      pictures.size() > 1 ? ViewSession::SecondViewTop(options) + options.height : options.height;
  // Everything but the display's name holds for the engine's processes
  // from the first: the network process starts before the display.
  g_unsetenv("WAYLAND_DISPLAY");
  g_setenv("GDK_BACKEND", "x11", TRUE);
  g_setenv("GDK_SCALE", std::to_string(options.scale).c_str(), TRUE);
  // No accessibility bus: nothing here is shown to anyone.
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  // The views draw without the GPU (PageView), so the engine's renderer that
  // shares GPU buffers with the display is never used; without this, making
  // the engine's context first probes the GL driver for it (HACKING.md:
  // waits), and the first web process starts only after that.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  EnableWebProcessSandbox();
  // It needs no display: it starts while the display does.
  StartNetworkProcess();
  PrivateDisplay display(std::max(1024, widest * options.scale),
                         std::max(768, view_rows * options.scale));
  g_setenv("DISPLAY", display.name().c_str(), TRUE);
  ToolkitOnDisplay toolkit;

  ViewSession session(options, g_stop_signal);
  run.SetDisplayStart(g_get_monotonic_time() - start);
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (g_stop_signal) throw CaptureCancelled();
    run.Capture(session, pictures[i], i + 1 < pictures.size() ? &pictures[i + 1] : nullptr);
  }
}

// Ends the process by the signal that stopped it, as it would have without
// the cleanup.
[[noreturn]] void EndBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace

int RunCaptureCommand(int argc, char** argv) {
  g_set_prgname(kCommandName);
  CaptureOptions options;
  std::vector<PlannedPicture> pictures;
  try {
    const char* job_index = g_getenv("JOB_COMPLETION_INDEX");
    options = ParseCaptureOptions(argc - 1, argv + 1, job_index);
    if (options.help) {
      std::fputs(CaptureHelpText().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("orvantis %s\n", ORVANTIS_VERSION);
      return 0;
    }
    std::vector<AddressLine> listed;
    if (!options.input.empty()) listed = ReadAddressList(options.input);
    pictures = PlanPictures(options, listed);
  } catch (const UsageError& error) {
    PrintError(error.what());
    std::fprintf(stderr, "%s\n", texts::kCliUsageHint);
    return kExitUsage;
  }

  Run run(options);
  std::vector<PlannedPicture> to_make;
  for (const PlannedPicture& picture : pictures) {
    // A dangling link counts: writing through it would make a file wherever it points.
    if (options.skip_existing && !picture.file.empty() && NameIsTaken(picture.file)) {
      PictureReport report = ReportFor(picture);
      report.status = kStatusSkipped;
      run.Report(report);
    } else {
      to_make.push_back(picture);
    }
  }
  if (to_make.empty()) return run.failed() ? kExitFailed : 0;

  StopSignals signals;
  try {
    CaptureAll(options, to_make, run);
  } catch (const CaptureCancelled&) {
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitFailed;
  }
  if (g_stop_signal) EndBySignal(g_stop_signal);
  return run.failed() ? kExitFailed : 0;
}

}  // namespace orvantis
