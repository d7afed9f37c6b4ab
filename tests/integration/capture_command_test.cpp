// `orvantis capture`: the real binary, run as a script would run it, on
// pages from a server inside the test. Checks files, exit statuses and the
// JSON lines; the pictures against the window's own capture.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/text_format.h"
#include "base/texts.h"
#include "base/view_size.h"
#include "capture/page_capture.h"
#include "integration/band_page.h"
#include "integration/command_run.h"
#include "integration/gui_harness.h"
#include "integration/test_server.h"
#include "picture/image_file.h"
#include "png_decode.h"

namespace orvantis::testing {
namespace {

using Report = std::vector<std::pair<std::string, std::string>>;

// A page with text in two scripts, floats that a media query stacks on
// narrow views, gradients and borders; longer than a few views. At its top,
// parts the window's view composites and the command's view paints
// directly: a WebGL canvas cleared to red at (8, 8)-(208, 108), a blue box
// turned in 3D around its centre (108, 158), a translucent layer.
std::string DesignedPage() {
  std::ostringstream html;
  html << "<!doctype html><html><head><meta charset='utf-8'><style>"
          "body { margin: 8px; font: 16px sans-serif; background: #fafafa; }"
          "h1 { color: #b00020; border-bottom: 3px double #333; }"
          ".col { float: left; width: 47%; margin: 1%; padding: 4px; background: #def; }"
          "@media (max-width: 700px) { .col { float: none; width: auto; } }"
          ".band { clear: both; height: 300px; background: linear-gradient(#f80, #08f); }"
          "canvas, .turned, .layer { display: block; width: 200px; height: 100px; }"
          ".turned { background: #00f; transform: perspective(400px) rotateY(30deg); }"
          ".layer { background: #0a0; opacity: 0.5; will-change: transform; }"
          "</style></head><body>"
          "<canvas width='200' height='100'></canvas><div class='turned'></div>"
          "<div class='layer'></div><script>"
          "const gl = document.querySelector('canvas').getContext('webgl');"
          "gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
          "</script><h1>页面标题 Page heading</h1>";
  for (int i = 0; i < 12; ++i) {
    html << "<div class='col'><h2>第 " << i << " 节 Section</h2><p>";
    for (int j = 0; j < 8; ++j) html << "网页截图的正文 some body text " << i * 8 + j << ". ";
    html << "</p></div>";
    if (i % 4 == 3) html << "<div class='band'></div>";
  }
  html << "</body></html>";
  return html.str();
}

// A page that says when it is ready: after 300 ms it turns its bottom box
// blue and sets window.ready.
constexpr const char* kSettlingPage =
    "<!doctype html><html><head><style>"
    "body { margin: 0; background: rgb(255, 255, 255); }"
    "#banner { height: 200px; background: rgb(255, 0, 0); }"
    "#late { height: 3000px; background: rgb(0, 255, 0); }"
    "</style></head><body><div id='banner'></div><div id='late'></div><script>"
    "setTimeout(function () {"
    " document.getElementById('late').style.background = 'rgb(0, 0, 255)';"
    " window.ready = true; }, 300);"
    "</script></body></html>";

class CaptureCommand : public ::testing::Test {
 protected:
  CommandResult Capture(std::vector<std::string> args, const std::vector<std::string>& env = {},
                        const std::string& input = "") {
    args.insert(args.begin(), "capture");
    return RunProgram(args, out_.path(), env, input);
  }

  TestServer server_;
  TempDir out_;
};

// -- The same picture as the window's.

struct SameAsWindowCase {
  const char* name;
  ImageFormat format;
  const char* extension;
  bool to_standard_output;
};

void PrintTo(const SameAsWindowCase& c, std::ostream* out) { *out << c.name; }

class SameAsWindow : public CaptureCommand,
                     public ::testing::WithParamInterface<SameAsWindowCase> {};

TEST_P(SameAsWindow, SameBytesAsTheWindowsCaptureAtTheSameWidthAndHeight) {
  const SameAsWindowCase& c = GetParam();
  constexpr int kWidth = 1000;
  server_.AddPage("/designed.html", DesignedPage());
  const std::string url = server_.Url("/designed.html");

  std::string window_bytes;
  int view_height = 0;
  {
    TempDir config;
    RunningForm running(config.path());
    running->ApplySimulatedWidth(kWidth, std::to_string(kWidth));
    ASSERT_TRUE(RunUntil([&] {
      return running->engine().widget().get_allocated_width() == ViewWidthFor(kWidth) &&
             running->engine().EvaluateScript("window.innerWidth") ==
                 std::to_string(ViewWidthFor(kWidth));
    }));
    ASSERT_TRUE(running.Load(url));
    view_height = running->engine().widget().get_allocated_height();
    const std::string path = out_.File(std::string("window.") + c.extension);
    CapturePageToFile(running->engine(), path, c.format);
    window_bytes = ReadBytes(path);
    g_unlink(path.c_str());
  }
  ASSERT_GT(window_bytes.size(), 1000u);
  ASSERT_GT(view_height, 100);

  const std::string name = std::string("command.") + c.extension;
  const CommandResult result =
      Capture({"-w", std::to_string(kWidth), "--height", std::to_string(view_height), "-o",
               c.to_standard_output ? "-" : name, "--format", c.extension, url});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string command_bytes = c.to_standard_output ? result.out : ReadBytes(out_.File(name));
  EXPECT_TRUE(command_bytes == window_bytes)
      << "the command's picture (" << command_bytes.size() << " bytes) differs from the window's ("
      << window_bytes.size() << " bytes)";
  const auto reports = result.ReportsOn(c.to_standard_output ? "err" : "out");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Member(reports[0], "status"), "ok");
  EXPECT_EQ(Member(reports[0], "picture_width"), std::to_string(ViewWidthFor(kWidth)));
  if (c.format == ImageFormat::kPng) {
    // Same bytes could still both lack what only a composited view shows.
    const DecodedPng png = DecodePngBytes(command_bytes);
    ASSERT_TRUE(png.ok);
    const auto pixel = [&png](int x, int y) {
      const uint8_t* p = &png.rgb[(size_t(y) * png.width + x) * 3];
      return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(108, 58), (std::vector<int>{255, 0, 0})) << "the WebGL canvas";
    EXPECT_EQ(pixel(108, 158), (std::vector<int>{0, 0, 255})) << "the box turned in 3D";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SameAsWindow,
    ::testing::Values(SameAsWindowCase{"Bmp", ImageFormat::kBmp, "bmp", false},
                      SameAsWindowCase{"Jpeg", ImageFormat::kJpeg, "jpg", false},
                      SameAsWindowCase{"Png", ImageFormat::kPng, "png", false},
                      SameAsWindowCase{"BmpToStandardOutput", ImageFormat::kBmp, "bmp", true}),
    [](const auto& test) { return std::string(test.param.name); });

// -- Command lines it refuses: exit status 2, a message, no picture.

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message_part;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class RefusedUsage : public CaptureCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(RefusedUsage, ExitsWithTwoAndAMessageAndMakesNothing) {
  const CommandResult result = Capture(GetParam().args);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.err.find(GetParam().message_part), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(out_.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedUsage,
    ::testing::Values(
        UsageCase{"WidthTooSmall", {"-w", "375,19", "a.test"}, "--width"},
        UsageCase{"WidthNotANumber", {"--width", "wide", "a.test"}, "--width"},
        UsageCase{"UnknownPlaceholder", {"-o", "{site}.png", "a.test"}, "{site}.png"},
        UsageCase{"SameNameForTwoPictures", {"-o", "shot.bmp", "a.test", "b.test"}, "shot.bmp"},
        UsageCase{"MissingInputFile", {"-i", "no-such-list.txt"}, "no-such-list.txt"},
        UsageCase{"UnknownOption", {"--colour", "a.test"}, "--colour"},
        UsageCase{"NoAddress", {"-w", "375"}, texts::kCliNoAddress}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CaptureCommand, HelpAndVersionForTheCommandAndTheWindowProgram) {
  struct Case {
    std::vector<std::string> args;
    const char* output_part;
  };
  for (const Case& c :
       {Case{{"capture", "--help"}, "--shard-count"},
        Case{{"capture", "--version"}, "orvantis " ORVANTIS_VERSION}, Case{{"--help"}, "capture"},
        Case{{"--version"}, "orvantis " ORVANTIS_VERSION}}) {
    const CommandResult result = RunProgram(c.args, out_.path());
    EXPECT_EQ(result.exit_status, 0) << c.args.back();
    EXPECT_NE(result.out.find(c.output_part), std::string::npos) << result.out;
  }
}

// -- Runs with failures.

TEST_F(CaptureCommand, AFailingAddressAmongGoodOnesFailsAloneAndTheRunExitsWithOne) {
  server_.AddPage("/one.html", BandPageHtml({0, 1500, true}));
  server_.AddPage("/two.html", BandPageHtml({0, 1200, true}));
  server_.AddPage("/endless.html", BandPageHtml({0, 70000, true}));
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  // A port the engine keeps for other services; it opens nothing there.
  const std::string restricted = "http://127.0.0.1:25/";
  const std::string list = "# the pages\n" + server_.Url("/one.html") + "\n\n" +
                           server_.Url("/missing.html") + "\n" + refused + "\n" +
                           server_.Url("/endless.html") + "\n" + restricted + "\n" +
                           server_.Url("/two.html") + "\n";
  const CommandResult result =
      Capture({"-i", "-", "-w", "600", "-o", "{n}.jpg", "--height", "700"}, {}, list);
  EXPECT_EQ(result.exit_status, 1) << result.err;

  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 6u) << result.out;
  const std::vector<std::string> files{"2.jpg", "4.jpg", "5.jpg", "6.jpg", "7.jpg", "8.jpg"};
  const std::vector<std::string> statuses{"ok", "failed", "failed", "failed", "failed", "ok"};
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(Member(reports[i], "file"), files[i]);
    EXPECT_EQ(Member(reports[i], "status"), statuses[i]) << files[i];
    EXPECT_EQ(Member(reports[i], "width"), "600");
    EXPECT_EQ(Member(reports[i], "error") == "null", statuses[i] == "ok") << files[i];
    // Only asked for.
    EXPECT_EQ(Member(reports[i], "timings"), "") << files[i];
  }
  EXPECT_EQ(Member(reports[0], "picture_width"), "592");
  EXPECT_EQ(Member(reports[0], "picture_height"), "1500");
  // The reason is left open, to be matched as the start of the message.
  const auto load_failed = [](const std::string& address) {
    return FormatText(texts::kPageLoadFailed, {{"address", address}, {"reason", ""}});
  };
  EXPECT_EQ(Member(reports[1], "error"),
            load_failed(server_.Url("/missing.html")) +
                FormatText(texts::kHttpStatus, {{"status", "404"}, {"phrase", "Not Found"}}));
  // In the words of the window's error page, then the engine's own.
  EXPECT_EQ(Member(reports[2], "error").rfind(load_failed(refused) + texts::kLoadFailedRefused, 0),
            0u)
      << Member(reports[2], "error");
  // The window refuses that page in these words.
  std::string too_long;
  try {
    CheckImageSize(592, 70000, ImageFormat::kJpeg);
  } catch (const Error& error) {
    too_long = error.what();
  }
  EXPECT_FALSE(too_long.empty());
  EXPECT_EQ(Member(reports[3], "error"), too_long);
  const std::string restricted_error = Member(reports[4], "error");
  EXPECT_TRUE(
      restricted_error == load_failed(restricted) + texts::kAddressRefusedByEngine ||
      restricted_error.rfind(load_failed(restricted) + texts::kLoadFailedRestrictedPort, 0) == 0)
      << restricted_error;
  // Only the good pages are on disk, and each failure was also told on standard error.
  EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"2.jpg", "8.jpg"}));
  EXPECT_NE(result.err.find("404"), std::string::npos);
}

// While one picture is made, the next page already loads in a second view.
// Pictures from either view are byte for byte those a run of their own
// makes.
TEST_F(CaptureCommand, TheNextPageLoadsDuringACaptureAndThePicturesStayTheSame) {
  server_.AddPage("/a.html", DesignedPage());
  server_.AddPage("/b.html", BandPageHtml({0, 2500, true}));
  const std::vector<std::string> options{"-w", "600,1000", "--wait", "1000", "--height", "700"};
  std::vector<std::string> args = options;
  for (const char* more : {"-o", "{n}-{width}.png"}) args.push_back(more);
  args.push_back(server_.Url("/a.html"));
  args.push_back(server_.Url("/b.html"));
  const CommandResult together = Capture(args);
  ASSERT_EQ(together.exit_status, 0) << together.err;
  const auto reports = together.ReportsOn("out");
  ASSERT_EQ(reports.size(), 4u) << together.out;

  // The first picture waits a second after its page has loaded; the next
  // page is asked for during that second, not after the picture, however
  // slow the machine is.
  const std::vector<gint64> asked = server_.RequestTimes();
  ASSERT_EQ(asked.size(), 4u);
  const gint64 first_picture_us = std::stoll(Member(reports[0], "milliseconds")) * 1000;
  EXPECT_LT(asked[1] - asked[0], first_picture_us - 500 * 1000)
      << "the second page waited for the first picture";

  // The second picture came from the second view, the third from the first.
  const struct {
    const char* made_together;
    const char* path;
    const char* width;
  } alone[] = {{"1-1000.png", "/a.html", "1000"}, {"2-600.png", "/b.html", "600"}};
  for (const auto& picture : alone) {
    std::vector<std::string> single = options;
    single[1] = picture.width;
    for (const char* more : {"-o", "alone.png"}) single.push_back(more);
    single.push_back(server_.Url(picture.path));
    const CommandResult result = Capture(single);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(ReadBytes(out_.File("alone.png")) == ReadBytes(out_.File(picture.made_together)))
        << picture.made_together << " differs from a run of its own";
  }
}

// --timings: every phase of each picture, whole milliseconds, none
// negative; the picture's own phases fit in its milliseconds. The run's
// start-up comes before the first picture's time and only with it.
TEST_F(CaptureCommand, TimingsTellWhereEachPicturesTimeWent) {
  server_.AddPage("/a.html", BandPageHtml({0, 2500, true}));
  server_.AddPage("/b.html", BandPageHtml({0, 900, false}));
  const CommandResult result = Capture({"--timings", "-w", "600", "--height", "700", "-o",
                                        "{n}.png", server_.Url("/a.html"), server_.Url("/b.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 2u) << result.out;
  const char* const phases[] = {
      "view_size_ms", "web_process_start_ms", "load_ms", "settle_ms", "tiles_ms", "write_ms"};
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(result.out);
    ASSERT_EQ(Member(reports[i], "timings"), "{}");
    // A whole number, not negative, or -1 (and a failure) when it is not one.
    const auto ms = [&](const std::string& name) -> long long {
      const std::string value = Member(reports[i], "timings." + name);
      const bool whole =
          !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      EXPECT_TRUE(whole) << name << " is " << value;
      return whole ? std::stoll(value) : -1;
    };
    long long sum = 0;
    for (const char* phase : phases) sum += ms(phase);
    EXPECT_LE(sum, std::stoll(Member(reports[i], "milliseconds")));
    // Every picture draws tiles; only the first starts the display.
    EXPECT_GT(ms("tiles_ms"), 0);
    if (i == 0) {
      EXPECT_GT(ms("display_start_ms"), 0);
    } else {
      EXPECT_EQ(ms("display_start_ms"), 0);
    }
  }
  // The first page waited for its load; the second was loaded meanwhile.
  EXPECT_GT(std::stoll(Member(reports[0], "timings.load_ms")) +
                std::stoll(Member(reports[0], "timings.web_process_start_ms")),
            0);
}

TEST_F(CaptureCommand, AFileThatCannotBeWrittenIsReportedInTheWindowsWords) {
  server_.AddPage("/one.html", BandPageHtml({0, 800, true}));
  WriteBytes(out_.File("blocked"), "a file where a folder should be");
  const CommandResult result =
      Capture({"-w", "400", "-o", "blocked/{width}.bmp", server_.Url("/one.html")});
  EXPECT_EQ(result.exit_status, 1);
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 1u);
  const std::string prefix = FormatText(texts::kImageWriteFailed, {{"file", "blocked/400.bmp"}});
  EXPECT_EQ(Member(reports[0], "error").rfind(prefix, 0), 0u) << Member(reports[0], "error");
}

// A picture is never written over a device, FIFO or socket, nor through a
// link another user planted in a shared folder: the run fails for it, and
// the node and the file the link names are left as they were.
TEST_F(CaptureCommand, APictureIsNotWrittenOverANodeOrThroughAPlantedLink) {
  server_.AddPage("/one.html", BandPageHtml({0, 400, true}));
  const bool root = geteuid() == 0;
  ASSERT_EQ(mkfifo(out_.File("fifo.bmp").c_str(), 0600), 0);
  std::vector<std::string> names{"fifo.bmp"};
  TempDir shared;
  TempDir mine;
  WriteBytes(mine.File("only-mine"), "secret");
  if (root) {
    ASSERT_EQ(mknod(out_.File("device.bmp").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    ASSERT_EQ(symlink(mine.File("only-mine").c_str(), shared.File("planted.bmp").c_str()), 0);
    ASSERT_EQ(lchown(shared.File("planted.bmp").c_str(), 4242, 4242), 0);
    names.push_back("device.bmp");
    names.push_back(shared.File("planted.bmp"));
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const CommandResult result = Capture({"-w", "400", "-o", name, server_.Url("/one.html")});
    EXPECT_EQ(result.exit_status, 1);
    const auto reports = result.ReportsOn("out");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(Member(reports[0], "error").find(name), std::string::npos);
  }
  struct stat st;
  ASSERT_EQ(lstat(out_.File("fifo.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (root) {
    ASSERT_EQ(lstat(out_.File("device.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(shared.File("planted.bmp")));
    EXPECT_EQ(ReadBytes(mine.File("only-mine")), "secret");
  }
}

// -- Reruns and shares.

TEST_F(CaptureCommand, SkipExistingLeavesExistingPicturesAndMakesTheRest) {
  server_.AddPage("/one.html", BandPageHtml({0, 800, true}));
  server_.AddPage("/two.html", BandPageHtml({0, 800, true}));
  server_.AddPage("/three.html", BandPageHtml({0, 800, true}));
  WriteBytes(out_.File("1-500.bmp"), "made by an earlier run");
  // A link to nothing counts as there: following it would make a file
  // wherever it points.
  TempDir elsewhere;
  ASSERT_EQ(symlink(elsewhere.File("made").c_str(), out_.File("3-500.bmp").c_str()), 0);
  const CommandResult result =
      Capture({"--skip-existing", "-w", "500", "-o", "{n}-{width}.bmp", server_.Url("/one.html"),
               server_.Url("/two.html"), server_.Url("/three.html")});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(ReadBytes(out_.File("1-500.bmp")), "made by an earlier run");
  EXPECT_EQ(ReadBytes(out_.File("2-500.bmp")).substr(0, 2), "BM");
  EXPECT_TRUE(std::filesystem::is_symlink(out_.File("3-500.bmp")));
  EXPECT_TRUE(elsewhere.Entries().empty());
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(Member(reports[0], "status"), "skipped");
  EXPECT_EQ(Member(reports[1], "status"), "skipped");
  EXPECT_EQ(Member(reports[1], "file"), "3-500.bmp");
  EXPECT_EQ(Member(reports[2], "status"), "ok");
}

// A report line that cannot be written (standard output on a full disk)
// fails the run. Skipped pictures need no display, so the run is short.
TEST_F(CaptureCommand, AReportThatCannotBeWrittenFailsTheRun) {
  WriteBytes(out_.File("a.test_index-500.png"), "made by an earlier run");
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_PIPE);
  g_subprocess_launcher_set_cwd(launcher, out_.path().c_str());
  g_subprocess_launcher_set_stdout_file_path(launcher, "/dev/full");
  const char* argv[] = {
      ORVANTIS_BINARY_PATH, "capture", "--skip-existing", "-w", "500", "a.test", nullptr};
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv, &error);
  g_object_unref(launcher);
  ASSERT_NE(process, nullptr) << error->message;
  gchar* err = nullptr;
  ASSERT_TRUE(g_subprocess_communicate_utf8(process, nullptr, nullptr, nullptr, &err, nullptr));
  EXPECT_EQ(g_subprocess_get_exit_status(process), 1);
  EXPECT_NE(std::string(err).find(texts::kCliReportWriteFailed), std::string::npos) << err;
  g_free(err);
  g_object_unref(process);
}

// A list line in another encoding gives a report of valid JSON (ReportsOn
// fails the test otherwise), its bytes that are not UTF-8 as U+FFFD.
TEST_F(CaptureCommand, AReportIsValidJsonWhateverTheListsBytes) {
  WriteBytes(out_.File("list.txt"), server_.Url("/caf\xE9.html") + "\n");
  const CommandResult result = Capture({"-w", "500", "-o", "{n}.bmp", "-i", "list.txt"});
  EXPECT_TRUE(g_utf8_validate(result.out.data(), gssize(result.out.size()), nullptr));
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 1u) << result.out;
  EXPECT_EQ(Member(reports[0], "address"), server_.Url("/caf\uFFFD.html"));
}

TEST_F(CaptureCommand, IndexedJobsTogetherMakeEveryPictureOnce) {
  std::vector<std::string> args{"--shard-count", "2", "-w", "300,500", "-o", "{n}-{width}.bmp"};
  for (int i = 1; i <= 4; ++i) {
    const std::string path = "/p" + std::to_string(i) + ".html";
    server_.AddPage(path, BandPageHtml({0, 400, true}));
    args.push_back(server_.Url(path));
  }
  std::multiset<std::string> made;
  for (const char* index : {"0", "1"}) {
    const CommandResult result = Capture(args, {std::string("JOB_COMPLETION_INDEX=") + index});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    for (const Report& report : result.ReportsOn("out")) made.insert(Member(report, "file"));
  }
  EXPECT_EQ(made, (std::multiset<std::string>{"1-300.bmp", "1-500.bmp", "2-300.bmp", "2-500.bmp",
                                              "3-300.bmp", "3-500.bmp", "4-300.bmp", "4-500.bmp"}));
  EXPECT_EQ(out_.Entries().size(), 8u);
}

// -- Settling the page before the picture.

int Le32(const std::string& bytes, size_t at) {
  return int(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
             uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24);
}

// The colour of pixel (x, y) of a bottom-up 24-bit BMP.
Rgb BmpPixel(const std::string& bytes, int x, int y) {
  const int width = Le32(bytes, 18);
  const int height = Le32(bytes, 22);
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  const size_t at = size_t(Le32(bytes, 10)) + stride * size_t(height - 1 - y) + size_t(x) * 3;
  return {uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at])};
}

// The script's value is an element, which the engine cannot hand back; the
// script ran all the same, so that is no failure.
TEST_F(CaptureCommand, WaitsHidesRunsScriptsLimitsTheHeightAndDoublesThePixels) {
  server_.AddPage("/settling.html", kSettlingPage);
  const CommandResult result = Capture(
      {"-w", "408", "--height", "300", "-o", "s.bmp", "--wait-for", "window.ready === true",
       "--hide", "#banner", "--javascript",
       "document.body.style.background = 'rgb(0, 0, 0)'; document.body", "--max-height", "1000",
       "--scale", "2", "--user-agent", "OrvantisProbe/7", server_.Url("/settling.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string picture = ReadBytes(out_.File("s.bmp"));
  ASSERT_GT(picture.size(), 54u);
  EXPECT_EQ(Le32(picture, 18), ViewWidthFor(408) * 2);  // the view's CSS pixels, doubled
  EXPECT_EQ(Le32(picture, 22), 2000);                   // the first 1000 CSS pixels, doubled
  // The hidden banner shows the page behind it, which the script made black.
  EXPECT_EQ(BmpPixel(picture, 400, 100), (Rgb{0, 0, 0}));
  // The box the page turns blue once ready.
  EXPECT_EQ(BmpPixel(picture, 400, 1000), (Rgb{0, 0, 255}));
  EXPECT_EQ(BmpPixel(picture, 799, 1999), (Rgb{0, 0, 255}));
  EXPECT_EQ(server_.UserAgentOf("/settling.html"), "OrvantisProbe/7");
}

// -- The report of pages the capture makes larger than first measured.

// Grows by a block each time it is scrolled to its bottom, four times.
constexpr const char* kEndlessPage =
    "<!doctype html><html><head><style>"
    "body { margin: 0; }"
    ".block { height: 1000px; background: rgb(200, 220, 240); border-bottom: 4px solid #000; }"
    "</style></head><body><div class='block'></div><div class='block'></div><script>"
    "var added = 0;"
    "window.addEventListener('scroll', function () {"
    " var s = document.scrollingElement;"
    " if (added < 4 && s.scrollTop + s.clientHeight >= s.scrollHeight - 50) {"
    "  var block = document.createElement('div'); block.className = 'block';"
    "  document.body.appendChild(block); ++added; } });"
    "</script></body></html>";

// The document does not scroll; its content scrolls inside a box.
constexpr const char* kInnerBoxPage =
    "<!doctype html><html><head><style>"
    "html, body { margin: 0; height: 100%; overflow: hidden; }"
    "#box { height: 100%; overflow: auto; }"
    "#content { height: 5000px; background: linear-gradient(rgb(255, 0, 0), rgb(0, 0, 255)); }"
    "</style></head><body><div id='box'><div id='content'></div></div></body></html>";

// Wider than the view, and wider still once scrolled to its bottom.
constexpr const char* kWideningPage =
    "<!doctype html><html><head><style>"
    "body { margin: 0; }"
    "div { width: 1500px; height: 1500px; background: linear-gradient(90deg, #f00, #00f); }"
    "</style></head><body><div></div><script>"
    "window.addEventListener('scroll', function () {"
    " var s = document.scrollingElement;"
    " if (s.scrollTop + s.clientHeight >= s.scrollHeight - 50)"
    "  document.querySelector('div').style.width = '2500px'; });"
    "</script></body></html>";

int Be32(const std::string& bytes, size_t at) {
  return int(uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
             uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3])));
}

TEST_F(CaptureCommand, TheReportGivesTheSizeOfTheWrittenPicture) {
  struct Case {
    const char* name;
    const char* html;
    // What the picture reaches at least, beyond the page as first measured.
    int least_width;
    int least_height;
  };
  const Case cases[] = {{"endless", kEndlessPage, 0, 3000},
                        {"inner-box", kInnerBoxPage, 0, 5000},
                        {"widening", kWideningPage, 2500, 0}};
  std::vector<std::string> args = {"-w", "800", "--height", "600", "-o", "{n}.png"};
  for (const Case& c : cases) {
    server_.AddPage(std::string("/") + c.name + ".html", c.html);
    args.push_back(server_.Url(std::string("/") + c.name + ".html"));
  }
  const CommandResult result = Capture(args);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), std::size(cases));
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(Member(reports[i], "status"), "ok");
    const std::string picture = ReadBytes(out_.File(Member(reports[i], "file")));
    ASSERT_GT(picture.size(), 24u);
    ASSERT_EQ(picture.substr(12, 4), "IHDR");
    const int width = Be32(picture, 16);
    const int height = Be32(picture, 20);
    EXPECT_EQ(Member(reports[i], "picture_width"), std::to_string(width));
    EXPECT_EQ(Member(reports[i], "picture_height"), std::to_string(height));
    EXPECT_GE(width, std::max(cases[i].least_width, ViewWidthFor(800)));
    EXPECT_GE(height, cases[i].least_height);
  }
}

// Texts in Chinese on the command line work in a UTF-8 locale and in the C
// locale alike; only bytes that are not UTF-8 are refused.
TEST_F(CaptureCommand, ChineseArgumentsWorkInAnyLocale) {
  TempDir pages;
  const std::string page = pages.File("页面.html");
  WriteBytes(page,
             "<!doctype html><html><head><meta charset='utf-8'><style>"
             "body { margin: 0; background: rgb(255, 255, 255); }"
             "#标题 { height: 200px; background: rgb(255, 0, 0); }"
             "</style></head><body><div id='标题'></div><div style='height: 600px'></div>"
             "<script>setTimeout(function () { document.title = '就绪'; }, 100);</script>"
             "</body></html>");
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const std::vector<std::string> env{std::string("LANG=") + locale,
                                       std::string("LC_ALL=") + locale};
    const CommandResult result =
        Capture({"-w", "408", "-o", "p.bmp", "--hide", "#标题", "--wait-for",
                 "document.title == '就绪'", "--javascript",
                 "document.body.style.background = document.title == '就绪' ? "
                 "'rgb(0, 255, 0)' : 'rgb(0, 0, 255)'",
                 page},
                env);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string picture = ReadBytes(out_.File("p.bmp"));
    ASSERT_GT(picture.size(), 54u);
    // The hidden heading shows the background the script chose once the
    // condition held.
    EXPECT_EQ(BmpPixel(picture, 200, 100), (Rgb{0, 255, 0}));

    const CommandResult refused = Capture({"--hide", "#\xB1\xEA", page}, env);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_NE(refused.err.find(texts::kCliArgumentNotUtf8), std::string::npos) << refused.err;
  }
}

TEST_F(CaptureCommand, AConditionThatNeverHoldsFailsAfterTheTimeout) {
  server_.AddPage("/settling.html", kSettlingPage);
  const CommandResult result = Capture({"-w", "400", "-o", "s.bmp", "--wait-for", "window.never",
                                        "--timeout", "4000", server_.Url("/settling.html")});
  EXPECT_EQ(result.exit_status, 1);
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Member(reports[0], "error"),
            FormatText(texts::kWaitForTimedOut, {{"ms", "4000"}, {"condition", "window.never"}}));
  EXPECT_TRUE(out_.Entries().empty());
}

}  // namespace
}  // namespace orvantis::testing
