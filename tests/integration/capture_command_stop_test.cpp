// `orvantis capture` with pages that never stop, pictures that take too
// long, and runs ended from outside: each is given up on its own, the rest
// of the run goes on, and a run ended by a signal leaves nothing behind.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/text_format.h"
#include "base/texts.h"
#include "integration/band_page.h"
#include "integration/command_run.h"
#include "integration/gui_harness.h"
#include "integration/test_server.h"
#include "temp_dir.h"

namespace orvantis::testing {
namespace {

// A page `height` CSS pixels tall in stripes, cheap to lay out at any height.
std::string TallPage(int height) {
  return "<!doctype html><html><body style='margin: 0'><div style='height: " +
         std::to_string(height) +
         "px; background: repeating-linear-gradient(#f00 0, #f00 50px, #00f 50px, #00f 100px)'>"
         "</div></body></html>";
}

// Pages whose script never returns: during the load, a moment after it, and
// once the page is scrolled.
constexpr const char* kSpinsWhileLoading =
    "<!doctype html><html><body><p>never loaded</p><script>while (true) {}</script>"
    "</body></html>";
constexpr const char* kSpinsAfterLoading =
    "<!doctype html><html><body><p>loaded, then stuck</p><script>"
    "addEventListener('load', function () { setTimeout(function () { while (true) {} }, 0); });"
    "</script></body></html>";
constexpr const char* kSpinsOnScroll =
    "<!doctype html><html><body style='margin: 0'><div style='height: 5000px'></div><script>"
    "addEventListener('scroll', function () { while (true) {} });"
    "</script></body></html>";

std::string WithMilliseconds(const char* pattern, int ms) {
  return FormatText(pattern, {{"ms", std::to_string(ms)}});
}

// Waits for the process to end; its standard output and error.
std::pair<std::string, std::string> Finish(GSubprocess* process) {
  gchar* out = nullptr;
  gchar* err = nullptr;
  g_subprocess_communicate_utf8(process, nullptr, nullptr, &out, &err, nullptr);
  std::pair<std::string, std::string> texts{out ? out : "", err ? err : ""};
  g_free(out);
  g_free(err);
  return texts;
}

class StoppingCommand : public ::testing::Test {
 protected:
  CommandResult Capture(std::vector<std::string> args) {
    args.insert(args.begin(), "capture");
    return RunProgram(args, out_.path());
  }

  // Once the run asked the server for each of `paths` and has both its
  // views' web processes, ends them (as a crash would) and waits for the run
  // to end; a run that never gets there is ended instead. Returns the run's
  // output and error and the processes ended.
  struct Ended {
    std::string out;
    std::string err;
    std::vector<int> web_processes;
  };
  Ended EndBothWebProcesses(GSubprocess* process, const std::vector<std::string>& paths) {
    const int pid = std::atoi(g_subprocess_get_identifier(process));
    std::vector<int> web_processes;
    RunUntil(
        [&] {
          for (const std::string& path : paths) {
            if (server_.UserAgentOf(path).empty()) return false;
          }
          web_processes = DescendantsNamed(pid, "WebKitWebProces");
          return web_processes.size() == 2;
        },
        120000);
    for (const int web_process : web_processes) kill(web_process, SIGKILL);
    if (web_processes.size() != 2) g_subprocess_force_exit(process);
    auto [out, err] = Finish(process);
    return {std::move(out), std::move(err), web_processes};
  }

  TestServer server_;
  TempDir out_;
};

TEST_F(StoppingCommand, PagesThatStopAnsweringAreGivenUpAndThePagesAfterThemAreMade) {
  constexpr int kTimeoutMs = 10000;
  server_.AddPage("/after-load.html", kSpinsAfterLoading);
  server_.AddPage("/on-scroll.html", kSpinsOnScroll);
  server_.AddPage("/while-loading.html", kSpinsWhileLoading);
  for (const char* good : {"/a.html", "/b.html", "/c.html", "/d.html"}) {
    server_.AddPage(good, BandPageHtml({0, 1500, true}));
  }
  // Each stuck page is followed by a good one; while each picture is made
  // the next page loads in the other view, so a stuck page also runs beside
  // a good picture.
  const std::vector<std::string> paths{
      "/after-load.html",    "/a.html", "/on-scroll.html", "/b.html",
      "/while-loading.html", "/c.html", "/d.html"};
  std::vector<std::string> args{"-w", "600",     "--height",  "600",
                                "-o", "{n}.png", "--timeout", std::to_string(kTimeoutMs)};
  for (const std::string& path : paths) args.push_back(server_.Url(path));
  const CommandResult result = Capture(args);
  EXPECT_EQ(result.exit_status, 1) << result.err;

  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), paths.size()) << result.out << result.err;
  const std::string stopped_answering = WithMilliseconds(texts::kPageStoppedAnswering, kTimeoutMs);
  const auto never_loaded = [&](const std::string& path) {
    return FormatText(texts::kPageLoadFailed,
                      {{"address", server_.Url(path)},
                       {"reason", WithMilliseconds(texts::kPageLoadTimedOut, kTimeoutMs)}});
  };
  // A page that gets stuck once loaded may be caught still finishing its
  // load (a page loading in the second view meanwhile): either way it is
  // given up on its own, in these words.
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const bool stuck = i % 2 == 0 && i < 5;
    EXPECT_EQ(Member(reports[i], "status"), stuck ? "failed" : "ok");
    const std::string error = Member(reports[i], "error");
    if (!stuck) {
      EXPECT_EQ(error, "null");
    } else if (paths[i] == "/while-loading.html") {
      EXPECT_EQ(error, never_loaded(paths[i]));
    } else {
      EXPECT_TRUE(error == stopped_answering || error == never_loaded(paths[i])) << error;
    }
    // Given up after the run's timeout, not the engine's own half minute;
    // the margin is for a loaded machine.
    EXPECT_LT(std::stoll(Member(reports[i], "milliseconds")), 28000);
  }
  EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"2.png", "4.png", "6.png", "7.png"}));
}

TEST_F(StoppingCommand, APictureOverItsDrawingBoundFailsAndTheNextIsMade) {
  constexpr int kBoundMs = 8000;
  // Far more tiles than the bound allows on any machine.
  server_.AddPage("/tall.html", TallPage(1000000));
  server_.AddPage("/short.html", TallPage(400));
  const CommandResult result =
      Capture({"-w", "600", "--height", "600", "-o", "{n}.png", "--capture-timeout",
               std::to_string(kBoundMs), server_.Url("/tall.html"), server_.Url("/short.html")});
  EXPECT_EQ(result.exit_status, 1) << result.err;
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 2u) << result.out;
  EXPECT_EQ(Member(reports[0], "status"), "failed");
  EXPECT_EQ(Member(reports[0], "error"), WithMilliseconds(texts::kPictureTimedOut, kBoundMs));
  EXPECT_EQ(Member(reports[1], "status"), "ok") << Member(reports[1], "error");
  // The given-up picture's temporary file is gone.
  EXPECT_EQ(out_.Entries(), std::vector<std::string>{"2.png"});
}

// -- Ended from outside.

// Starts the command in `folder` in a process group of its own, as a shell
// starts a job, with its reports on a pipe.
GSubprocess* StartInOwnGroup(const std::vector<std::string>& args, const std::string& folder) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  g_subprocess_launcher_set_cwd(launcher, folder.c_str());
  g_subprocess_launcher_set_child_setup(
      launcher, [](gpointer) { setpgid(0, 0); }, nullptr, nullptr);
  std::vector<const char*> argv{ORVANTIS_BINARY_PATH, "capture"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), nullptr);
  g_object_unref(launcher);
  return process;
}

// The JSON reports in a run's standard output.
std::vector<std::vector<std::pair<std::string, std::string>>> ReportsIn(const std::string& out) {
  CommandResult result;
  result.out = out;
  return result.ReportsOn("out");
}

struct StopCase {
  const char* name;
  int signal;
  bool to_group;        // Ctrl+C in a terminal: the whole process group
  bool during_capture;  // else while waiting for a condition before it
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StoppedRun : public StoppingCommand, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedRun, ReportsThePictureCancelledLeavesNoFileEndsItsDisplayAndEndsByTheSignal) {
  const StopCase& c = GetParam();
  server_.AddPage("/tall.html", TallPage(200000));
  std::vector<std::string> args{"-w", "600", "-o", "tall.bmp", "--timeout", "120000"};
  if (!c.during_capture) {
    args.push_back("--wait-for");
    args.push_back("false");
  }
  args.push_back(server_.Url("/tall.html"));
  GSubprocess* process = StartInOwnGroup(args, out_.path());
  ASSERT_NE(process, nullptr);
  const int pid = std::atoi(g_subprocess_get_identifier(process));

  // The picture's hidden temporary file shows the capture under way; the
  // page being asked for shows the wait before it.
  const auto started = [&] {
    if (!c.during_capture) return !server_.UserAgentOf("/tall.html").empty();
    for (const std::string& name : out_.Entries()) {
      if (name.rfind(".orvantis-", 0) == 0) return true;
    }
    return false;
  };
  const bool under_way = RunUntil(started, 120000);
  const std::vector<int> servers = ChildrenNamed(pid, "Xvfb");
  if (under_way) kill(c.to_group ? -pid : pid, c.signal);
  if (!under_way) g_subprocess_force_exit(process);
  const auto [out, err] = Finish(process);
  ASSERT_TRUE(under_way) << err;
  ASSERT_EQ(servers.size(), 1u);

  EXPECT_TRUE(g_subprocess_get_if_signaled(process)) << err;
  if (g_subprocess_get_if_signaled(process)) {
    EXPECT_EQ(g_subprocess_get_term_sig(process), c.signal);
  }
  g_object_unref(process);
  const auto reports = ReportsIn(out);
  ASSERT_EQ(reports.size(), 1u) << out << err;
  EXPECT_EQ(Member(reports[0], "status"), "cancelled");
  EXPECT_EQ(Member(reports[0], "file"), "tall.bmp");
  EXPECT_TRUE(out_.Entries().empty()) << out_.Entries().front();
  EXPECT_TRUE(RunUntil([&] { return ProcessGone(servers[0]); }, 10000))
      << "the private display outlived the run";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedRun,
    ::testing::Values(StopCase{"InterruptToTheGroupDuringACapture", SIGINT, true, true},
                      StopCase{"TerminateToTheCommandDuringACapture", SIGTERM, false, true},
                      StopCase{"TerminateToTheCommandWhileWaiting", SIGTERM, false, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(StoppingCommand, ADisplayLostUnderTheRunEndsWithAMessage) {
  server_.AddPage("/page.html", TallPage(400));
  GSubprocess* process = StartInOwnGroup(
      {"-o", "p.bmp", "--wait-for", "false", "--timeout", "120000", server_.Url("/page.html")},
      out_.path());
  ASSERT_NE(process, nullptr);
  const int pid = std::atoi(g_subprocess_get_identifier(process));
  RunUntil([&] { return !server_.UserAgentOf("/page.html").empty(); }, 120000);
  const std::vector<int> servers = ChildrenNamed(pid, "Xvfb");
  if (servers.size() == 1) {
    kill(servers[0], SIGKILL);
  } else {
    g_subprocess_force_exit(process);
  }
  const auto [out, err] = Finish(process);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_TRUE(g_subprocess_get_if_exited(process));
  EXPECT_EQ(g_subprocess_get_exit_status(process), 1);
  g_object_unref(process);
  EXPECT_NE(err.find(texts::kCliDisplayLost), std::string::npos) << err;
}

// The web processes end (a crash) while the first page is still loading:
// that picture fails at once in those words, not after the timeout as a
// page that never loaded, and the pictures after it are made.
TEST_F(StoppingCommand, WebProcessesThatEndDuringALoadFailThatPictureAtOnce) {
  constexpr int kTimeoutMs = 60000;
  server_.Add("/slow.html", {.body = TallPage(400), .delay_ms = 40000});
  server_.AddPage("/a.html", TallPage(800));
  server_.AddPage("/b.html", TallPage(1200));
  GSubprocess* process = StartInOwnGroup(
      {"-w", "600", "--height", "600", "-o", "{n}.png", "--timeout", std::to_string(kTimeoutMs),
       server_.Url("/slow.html"), server_.Url("/a.html"), server_.Url("/b.html")},
      out_.path());
  ASSERT_NE(process, nullptr);
  // Both views' processes: the one loading and the one loading the next page.
  const auto [out, err, web_processes] = EndBothWebProcesses(process, {"/slow.html"});
  ASSERT_EQ(web_processes.size(), 2u) << err;
  EXPECT_TRUE(g_subprocess_get_if_exited(process));
  EXPECT_EQ(g_subprocess_get_exit_status(process), 1) << err;
  g_object_unref(process);

  const auto reports = ReportsIn(out);
  ASSERT_EQ(reports.size(), 3u) << out << err;
  EXPECT_EQ(Member(reports[0], "status"), "failed");
  EXPECT_EQ(Member(reports[0], "error"),
            FormatText(texts::kPageLoadFailed, {{"address", server_.Url("/slow.html")},
                                                {"reason", texts::kWebProcessEnded}}));
  // Well before the page's own answer, let alone the timeout.
  EXPECT_LT(std::stoll(Member(reports[0], "milliseconds")), 30000);
  EXPECT_EQ(Member(reports[1], "status"), "ok") << Member(reports[1], "error");
  EXPECT_EQ(Member(reports[2], "status"), "ok") << Member(reports[2], "error");
  EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"2.png", "3.png"}));
}

// The next page was already loading in the other view when both web
// processes ended (during the first picture's wait): the first picture
// fails, the next page is loaded anew rather than taken from the process
// that is gone.
TEST_F(StoppingCommand, APreloadedPageWhoseWebProcessEndedIsLoadedAnew) {
  server_.AddPage("/a.html", TallPage(400));
  server_.AddPage("/b.html", TallPage(800));
  GSubprocess* process = StartInOwnGroup({"-w", "600", "--height", "600", "-o", "{n}.png", "--wait",
                                          "4000", server_.Url("/a.html"), server_.Url("/b.html")},
                                         out_.path());
  ASSERT_NE(process, nullptr);
  const auto [out, err, web_processes] = EndBothWebProcesses(process, {"/a.html", "/b.html"});
  ASSERT_EQ(web_processes.size(), 2u) << err;
  EXPECT_TRUE(g_subprocess_get_if_exited(process));
  EXPECT_EQ(g_subprocess_get_exit_status(process), 1) << err;
  g_object_unref(process);

  const auto reports = ReportsIn(out);
  ASSERT_EQ(reports.size(), 2u) << out << err;
  EXPECT_EQ(Member(reports[0], "status"), "failed");
  EXPECT_EQ(Member(reports[1], "status"), "ok") << Member(reports[1], "error");
  EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"2.png"}));
}

}  // namespace
}  // namespace orvantis::testing
