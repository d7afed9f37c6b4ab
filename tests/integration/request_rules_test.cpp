// `orvantis capture --header` and `--block`: the real binary, whose web
// processes load the request rules' extension inside their sandbox, on
// pages of a server inside the test. 127.0.0.1 and localhost on the same
// port are two hosts; the server records what each request carried.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "integration/command_run.h"
#include "integration/test_server.h"
#include "png_decode.h"
#include "temp_dir.h"

namespace orvantis::testing {
namespace {

using Report = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kSecret = "s3cret-7f3a9c";
constexpr const char* kHeaderName = "X-Token";
const std::string kHeader = std::string(kHeaderName) + ": " + kSecret;

// Green all over, served only with the header; two pictures, one from the
// same host, one from the other.
std::string GatedPage(guint16 port) {
  return "<!doctype html><html><body style='margin: 0; background: rgb(0, 200, 0)'>"
         "<img src='/same.png'><img src='http://localhost:" +
         std::to_string(port) + "/other.png'><img src='/held.png'></body></html>";
}

class RequestRules : public ::testing::Test {
 protected:
  void SetUp() override {
    TestServer::Reply gated;
    gated.body = GatedPage(server_.port());
    gated.required_header = kHeaderName;
    gated.required_text = kSecret;
    server_.Add("/gated.html", gated);
    for (const char* path : {"/same.png", "/other.png", "/held.png"}) {
      server_.Add(path, {"", "image/png"});
    }
  }

  CommandResult Capture(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), "capture");
    return RunProgram(args, out_.path(), env);
  }

  // The colour at (x, y) of the PNG `name` in the output folder.
  std::vector<int> ColourAt(const std::string& name, int x, int y) {
    const DecodedPng png = DecodePngBytes(ReadBytes(out_.File(name)));
    if (!png.ok || x >= png.width || y >= png.height) return {};
    const uint8_t* p = &png.rgb[(size_t(y) * size_t(png.width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }

  TestServer server_;
  TempDir out_;
};

struct HeaderSourceCase {
  const char* name;
  // The --header value; {file} is a file holding the header, {variable} a
  // variable holding it.
  const char* value;
};

void PrintTo(const HeaderSourceCase& c, std::ostream* out) { *out << c.name; }

class HeaderSource : public RequestRules, public ::testing::WithParamInterface<HeaderSourceCase> {};

TEST_P(HeaderSource, ReachesTheCapturedHostOnlyAndShowsNowhere) {
  const std::string file = out_.File("headers.txt");
  WriteBytes(file, "X-Other: 1\n" + kHeader + "\n");
  std::string value = GetParam().value;
  if (value == "{file}") value = "@" + file;
  if (value == "{variable}") value = "@env:ORVANTIS_TEST_TOKEN";
  const CommandResult result = Capture({"-w", "600", "--height", "300", "-o", "page.png",
                                        "--header", value, server_.Url("/gated.html")},
                                       {"ORVANTIS_TEST_TOKEN=" + kHeader});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(ColourAt("page.png", 300, 250), (std::vector<int>{0, 200, 0}));
  EXPECT_EQ(server_.HeaderOf("/gated.html", kHeaderName), kSecret);
  EXPECT_EQ(server_.HeaderOf("/same.png", kHeaderName), kSecret);
  EXPECT_EQ(server_.Requests("/other.png"), 1);
  EXPECT_EQ(server_.HeaderOf("/other.png", kHeaderName), std::nullopt);
  // The extension's mark of the captured address never leaves the browser.
  EXPECT_EQ(server_.HeaderOf("/gated.html", "X-Orvantis-Captured-Document"), std::nullopt);
  EXPECT_EQ(result.out.find(kSecret), std::string::npos) << result.out;
  EXPECT_EQ(result.err.find(kSecret), std::string::npos) << result.err;
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Member(reports[0], "status"), "ok");
  // Counted only when asked for.
  EXPECT_EQ(Member(reports[0], "blocked_requests"), "");
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderSource,
                         ::testing::Values(HeaderSourceCase{"Argument", "X-Token: s3cret-7f3a9c"},
                                           HeaderSourceCase{"File", "{file}"},
                                           HeaderSourceCase{"Variable", "{variable}"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RequestRules, WithoutTheHeaderThePageIsRefused) {
  for (const std::vector<std::string>& header :
       {std::vector<std::string>{}, {"--header", "X-Token: wrong"}}) {
    std::vector<std::string> args{"-w", "600", "--height", "300", "-o", "page.png"};
    args.insert(args.end(), header.begin(), header.end());
    args.push_back(server_.Url("/gated.html"));
    const CommandResult result = Capture(args);
    EXPECT_EQ(result.exit_status, 1);
    const auto reports = result.ReportsOn("out");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Member(reports[0], "status"), "failed");
    EXPECT_NE(Member(reports[0], "error").find("403"), std::string::npos);
  }
}

// A redirect carries a request's headers along; to another host they are
// taken off again.
TEST_F(RequestRules, ARedirectToAnotherHostLosesTheHeader) {
  TestServer::Reply away;
  away.status = 302;
  away.headers = {
      {"Location", "http://localhost:" + std::to_string(server_.port()) + "/landed.html"}};
  server_.Add("/away.html", away);
  server_.AddPage("/landed.html", "<!doctype html><body><img src='/landed.png'></body>");
  server_.Add("/landed.png", {"", "image/png"});
  const CommandResult result = Capture({"-w", "600", "--height", "300", "-o", "page.png",
                                        "--header", kHeader, server_.Url("/away.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(server_.HeaderOf("/away.html", kHeaderName), kSecret);
  EXPECT_EQ(server_.Requests("/landed.html"), 1);
  EXPECT_EQ(server_.HeaderOf("/landed.html", kHeaderName), std::nullopt);
  EXPECT_EQ(server_.Requests("/landed.png"), 1);
  EXPECT_EQ(server_.HeaderOf("/landed.png", kHeaderName), std::nullopt);
}

TEST_F(RequestRules, BlockedRequestsNeverReachTheServerAndAreCounted) {
  const std::string other = "http://localhost:" + std::to_string(server_.port());
  server_.AddPage("/page.html",
                  "<!doctype html><body><img src='/ads/a.png'><img src='/ads/b.png'>"
                  "<script src='/ads/c.js'></script><img src='/logo.png'><img src='" +
                      other + "/tracker.png'></body>");
  // The captured address itself matches, its picture too.
  server_.AddPage("/ads/page.html", "<!doctype html><body><img src='/ads/a.png'></body>");
  for (const char* path : {"/ads/a.png", "/ads/b.png", "/logo.png", "/tracker.png"}) {
    server_.Add(path, {"", "image/png"});
  }
  server_.Add("/ads/c.js", {"", "text/javascript"});
  const CommandResult result =
      Capture({"-w", "600", "--height", "300", "-o", "{n}.png", "--block", "*/ads/*", "--block",
               "*://localhost:*/*", server_.Url("/page.html"), server_.Url("/ads/page.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(Member(reports[0], "blocked_requests"), "4");
  EXPECT_EQ(Member(reports[1], "status"), "ok");
  EXPECT_EQ(Member(reports[1], "blocked_requests"), "1");
  EXPECT_EQ(server_.Requests("/ads/page.html"), 1);
  EXPECT_EQ(server_.Requests("/logo.png"), 1);
  for (const char* path : {"/ads/a.png", "/ads/b.png", "/ads/c.js", "/tracker.png"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(server_.Requests(path), 0);
  }
}

// The text of /proc/PID/cmdline, arguments joined by spaces.
std::string CommandLineOf(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

// While the page waits for a picture the server holds back, the program and
// every process it started show no secret in their command lines, and the
// web processes that carry the headers out run inside the sandbox.
TEST_F(RequestRules, SecretStaysOutOfCommandLinesAndTheExtensionRunsInTheSandbox) {
  TestServer::Reply held{"", "image/png"};
  held.delay_ms = 2000;
  server_.Add("/held.png", held);
  const std::string file = out_.File("headers.txt");
  WriteBytes(file, kHeader + "\n");
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  g_subprocess_launcher_set_cwd(launcher, out_.path().c_str());
  const std::string header = "@" + file;
  const std::string url = server_.Url("/gated.html");
  const char* argv[] = {ORVANTIS_BINARY_PATH, "capture",      "-w",      "600",
                        "--height",           "300",          "-o",      "page.png",
                        "--header",           header.c_str(), "--block", "*/no/*",
                        url.c_str(),          nullptr};
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv, nullptr);
  g_object_unref(launcher);
  ASSERT_NE(process, nullptr);
  const int pid = std::atoi(g_subprocess_get_identifier(process));

  for (int waited_ms = 0; server_.Requests("/held.png") == 0 && waited_ms < 60000; waited_ms += 10)
    g_usleep(10000);
  ASSERT_EQ(server_.Requests("/held.png"), 1);
  std::vector<int> processes = Descendants(pid);
  processes.push_back(pid);
  for (int each : processes) {
    const std::string command_line = CommandLineOf(each);
    EXPECT_EQ(command_line.find(kSecret), std::string::npos) << command_line;
  }
  // Each web process below a bwrap (which may start another bwrap).
  std::set<int> sandboxed;
  for (int bwrap : DescendantsNamed(pid, "bwrap")) {
    for (int web : DescendantsNamed(bwrap, "WebKitWebProces")) sandboxed.insert(web);
  }
  const std::vector<int> web_processes = DescendantsNamed(pid, "WebKitWebProces");
  EXPECT_FALSE(web_processes.empty());
  EXPECT_EQ(sandboxed, std::set<int>(web_processes.begin(), web_processes.end()));

  gchar* out = nullptr;
  gchar* err = nullptr;
  g_subprocess_communicate_utf8(process, nullptr, nullptr, &out, &err, nullptr);
  CommandResult result;
  result.out = out ? out : "";
  result.err = err ? err : "";
  g_free(out);
  g_free(err);
  result.exit_status = g_subprocess_get_exit_status(process);
  g_object_unref(process);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Carried out inside the sandbox: the header arrived, and the count came back.
  EXPECT_EQ(server_.HeaderOf("/same.png", kHeaderName), kSecret);
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Member(reports[0], "blocked_requests"), "0");
  EXPECT_EQ(result.out.find(kSecret), std::string::npos);
  EXPECT_EQ(result.err.find(kSecret), std::string::npos);
}

}  // namespace
}  // namespace orvantis::testing
