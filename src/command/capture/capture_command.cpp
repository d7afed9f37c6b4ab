#include "command/capture/capture_command.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtkmm/main.h>
#include <sys/stat.h>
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
#include "base/program_files.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "capture/page_capture.h"
#include "command/capture/capture_report.h"
#include "command/capture/cli_cookies.h"
#include "command/capture/cli_options.h"
#include "command/capture/cli_plan.h"
#include "command/capture/cli_private_session.h"
#include "command/capture/cli_public_only_proxy.h"
#include "command/capture/private_display.h"
#include "command/capture/view_session.h"
#include "command/cli_closed_pipe.h"
#include "picture/picture_masks.h"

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

// Removes the temporary picture of standard output, if any, and the side
// file of its masks that a BMP gets (the masks reach standard output only
// in a PNG or JPEG, and in the report line).
void RemoveTemporary(const std::string& temporary) {
  if (temporary.empty()) return;
  g_unlink(temporary.c_str());
  g_unlink(MaskSidePath(temporary).c_str());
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

// Whether two paths name one file (links followed); false when either is
// missing.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The earlier picture of --compare-with, and the file its content is read
// from: itself, or a second name that keeps it while the new picture
// replaces it, removed with this.
class Earlier {
 public:
  Earlier() = default;
  Earlier(Earlier&& other) noexcept
      : path(std::move(other.path)), kept(std::exchange(other.kept, "")) {}
  Earlier& operator=(Earlier&&) = delete;
  ~Earlier() {
    if (!kept.empty() && kept != path) g_unlink(kept.c_str());
  }

  // A hard link to `path` beside it under a free name of our own; empty
  // when none can be made.
  std::string Keep() const {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = ".orvantis-earlier-" + std::to_string(g_random_int());
      g_autofree gchar* second = g_build_filename(folder, name.c_str(), nullptr);
      if (link(path.c_str(), second) == 0) return second;
      if (errno != EEXIST) break;
    }
    return "";
  }

  std::string path;   // as reported; empty without --compare-with
  std::string kept;   // what is read; empty when there is no earlier picture
  bool lost = false;  // it would have been replaced, and could not be kept
};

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
    }
    // The earlier picture to compare with, set aside if this one replaces it.
    const Earlier earlier = EarlierPictureFor(picture.file);
    if (options_.timings) {
      PictureTimings timings;
      timings.display_start_us = std::exchange(display_start_us_, 0);
      report.timings = timings;
    }
    try {
      // A template with folders makes them, checked as the picture's file is.
      if (!picture.file.empty()) {
        g_autofree gchar* folder = g_path_get_dirname(picture.file.c_str());
        MakeFolders(folder, FormatText(texts::kImageWriteFailed, {{"file", picture.file}}));
      }
      session.Capture(picture, next, temporary, report);
      if (!temporary.empty() && report.status == kStatusOk) {
        const gint64 copy_start = g_get_monotonic_time();
        CopyToStandardOutput(temporary);
        if (report.timings) report.timings->write_us += g_get_monotonic_time() - copy_start;
      }
    } catch (const CaptureCancelled&) {
      RemoveTemporary(temporary);
      report.status = kStatusCancelled;
      report.milliseconds = (g_get_monotonic_time() - start) / 1000;
      Report(report);
      throw;
    } catch (const std::exception& error) {
      report.status = kStatusFailed;
      report.error = error.what();
    }
    RemoveTemporary(temporary);
    if (report.status == kStatusOk && !earlier.path.empty()) {
      report.compared_with = earlier.path;
      if (earlier.lost) {
        report.compare = ComparisonOutcome{};
        report.compare->status = "failed";
        report.compare->error = texts::kCliEarlierPictureReplaced;
      } else {
        report.compare = CompareFiles(earlier.kept, picture.file, CompareSettings{});
      }
      if (report.compare->status != "same") ++different_;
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
  // with its folders when the template makes relative ones), compared with
  // the new one; a new picture without an earlier one is "added". When the
  // new picture is written over the earlier one (the output inside that
  // folder), the earlier one is first kept under a second name, a hard link
  // that the new file's rename leaves pointing at the old content.
  Earlier EarlierPictureFor(const std::string& file) const {
    Earlier earlier;
    if (options_.compare_with.empty() || file.empty()) return earlier;
    const std::string name =
        g_path_is_absolute(file.c_str()) ? TakeGlibString(g_path_get_basename(file.c_str())) : file;
    earlier.path =
        TakeGlibString(g_build_filename(options_.compare_with.c_str(), name.c_str(), nullptr));
    if (!g_file_test(earlier.path.c_str(), G_FILE_TEST_EXISTS)) return earlier;
    earlier.kept = earlier.path;
    if (SameFile(earlier.path, file)) {
      earlier.kept = earlier.Keep();
      earlier.lost = earlier.kept.empty();
    }
    return earlier;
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
                const std::vector<Cookie>& cookies, Run& run) {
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
  // No bus, no accessibility bus (nothing here is shown to anyone), and a
  // runtime folder of the run's own.
  PrivateSession session_env(options.timezone);
  // The views draw without the GPU (PageView), so the engine's renderer that
  // shares GPU buffers with the display is never used; without this, making
  // the engine's context first probes the GL driver for it (HACKING.md:
  // waits), and the first web process starts only after that.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  EnableWebProcessSandbox();
  // --header and --block are carried out by the web process extension,
  // which the command's views alone load (the window's never do).
  if (!options.headers.empty() || !options.block.empty()) {
    const std::string extensions = WebExtensionsFolder();
    if (extensions.empty()) throw Error(texts::kCliWebExtensionMissing);
    UseRequestRules(extensions, RequestRules{options.headers, options.block, {}});
  }
  // It needs no display: it starts while the display does.
  StartNetworkProcess();
  std::optional<PublicOnlyProxy> proxy;
  if (options.refuse_private_addresses) {
    proxy.emplace();
    SendRequestsThrough(proxy->address());
  }
  PrivateDisplay display(std::max(1024, widest * options.scale),
                         std::max(768, view_rows * options.scale));
  g_setenv("DISPLAY", display.name().c_str(), TRUE);
  ToolkitOnDisplay toolkit;
  // The pages' environment, before the first view: the engine takes these
  // when a view and its web process start.
  if (!options.color_scheme.empty() || options.reduced_motion) {
    SetPagePreferences(options.color_scheme.empty()
                           ? std::nullopt
                           : std::optional<bool>(options.color_scheme == "dark"),
                       options.reduced_motion);
  }
  if (!options.locale.empty()) SetPageLanguage(options.locale);
  if (!cookies.empty()) AddCookies(cookies, options.timeout_ms);

  ViewSession session(options, g_stop_signal, proxy ? &*proxy : nullptr);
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
  std::vector<Cookie> cookies;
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
    cookies = CookiesForRun(options, pictures);
  } catch (const UsageError& error) {
    PrintError(error.what());
    std::fprintf(stderr, "%s\n", texts::kCliUsageHint);
    return kExitUsage;
  }

  TreatClosedPipeAsWriteError();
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
    CaptureAll(options, to_make, cookies, run);
  } catch (const CaptureCancelled&) {
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitFailed;
  }
  if (g_stop_signal) EndBySignal(g_stop_signal);
  return run.failed() ? kExitFailed : 0;
}

}  // namespace orvantis
