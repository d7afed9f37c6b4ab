// `orvantis capture` behind logins and in a chosen environment: cookies and
// HTTP authentication for the captured host only, and pages that colour
// themselves by the colour scheme, motion, zone, language and clock they
// see. Every page here shows blue where it got what it looks for and red
// where it did not; the pictures' pixels are checked.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "integration/band_page.h"
#include "integration/command_run.h"
#include "integration/test_server.h"
#include "png_decode.h"
#include "temp_dir.h"

namespace orvantis::testing {
namespace {

constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};

// A page of one colour, and of one colour with an inline frame below it.
std::string Plain(const char* colour, const std::string& frame = "") {
  std::string html = "<!doctype html><style>body { margin: 0; background: ";
  html += colour;
  html += "; } iframe { display: block; border: 0; height: 100px; }</style>";
  if (!frame.empty()) html += "<div style='height: 200px'></div><iframe src='" + frame + "'>";
  return html;
}

class CaptureEnvironment : public ::testing::Test {
 protected:
  CommandResult Capture(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), {"capture", "-w", "400", "--height", "400"});
    return RunProgram(args, out_.path(), env);
  }
  // The colour at (x, y) of the PNG picture `name`.
  Rgb PixelOf(const std::string& name, int x, int y) {
    const DecodedPng picture = DecodePngBytes(ReadBytes(out_.File(name)));
    EXPECT_TRUE(picture.ok) << name;
    if (!picture.ok || x >= picture.width || y >= picture.height) return {1, 2, 3};
    const size_t at = (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
    return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
  }
  // The same address on the server's second name: another host to the engine.
  std::string OtherHostUrl(const std::string& path) const {
    return "http://localhost:" + std::to_string(server_.port()) + path;
  }
  // Blue to a request whose `header` holds `text`, red to any other.
  void AddGated(const std::string& path, const std::string& header, const std::string& text,
                std::shared_ptr<TestServer::Reply> refused = nullptr) {
    TestServer::Reply reply;
    reply.body = Plain("rgb(0, 0, 255)");
    reply.required_header = header;
    reply.required_text = text;
    if (!refused) {
      refused = std::make_shared<TestServer::Reply>();
      refused->body = Plain("rgb(255, 0, 0)");
    }
    reply.refused = refused;
    server_.Add(path, reply);
  }

  TestServer server_;
  TempDir out_;
  TempDir secrets_;
};

// -- Cookies.

TEST_F(CaptureEnvironment, ACookieReachesTheCapturedHostAndNoOther) {
  AddGated("/cookie.html", "Cookie", "sid=s3cr3t-v4lue");
  server_.AddPage("/framed.html", Plain("rgb(255, 0, 0)", OtherHostUrl("/second.html")));
  server_.AddPage("/second.html", Plain("rgb(0, 255, 0)"));

  CommandResult result = Capture({"-o", "without.png", server_.Url("/cookie.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(PixelOf("without.png", 100, 100), kRed);

  result = Capture({"-o", "{n}.png", "--cookie", "sid=s3cr3t-v4lue", "--cookie", "lang=zh",
                    server_.Url("/cookie.html"), server_.Url("/framed.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(PixelOf("1.png", 100, 100), kBlue);
  EXPECT_NE(server_.HeaderOf("/framed.html", "Cookie").value_or("").find("lang=zh"),
            std::string::npos);
  // The frame from the other host loaded, without the cookies.
  EXPECT_EQ(PixelOf("2.png", 100, 250), (Rgb{0, 255, 0}));
  EXPECT_EQ(server_.Requests("/second.html"), 1);
  EXPECT_EQ(server_.HeaderOf("/second.html", "Cookie").value_or(""), "");
}

TEST_F(CaptureEnvironment, ACookieFileKeepsItsDomainsAndPaths) {
  AddGated("/file.html", "Cookie", "fid=from-file");
  server_.AddPage("/framed.html", Plain("rgb(255, 255, 255)", OtherHostUrl("/second.html")));
  server_.AddPage("/second.html", Plain("rgb(0, 255, 0)"));
  const std::string file = secrets_.File("cookies.txt");
  WriteBytes(file,
             "# Cookie file\n"
             "127.0.0.1\tFALSE\t/\tFALSE\t0\tfid\tfrom-file\n"
             "127.0.0.1\tFALSE\t/elsewhere\tFALSE\t0\tpathed\tno\n"
             "#HttpOnly_localhost\tFALSE\t/\tFALSE\t4102444800\tother\thost\n");
  const CommandResult result = Capture(
      {"-o", "{n}.png", "--cookies", file, server_.Url("/file.html"), server_.Url("/framed.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(PixelOf("1.png", 100, 100), kBlue);
  EXPECT_EQ(server_.HeaderOf("/file.html", "Cookie").value_or("").find("pathed"),
            std::string::npos);
  EXPECT_EQ(server_.HeaderOf("/second.html", "Cookie").value_or(""), "other=host");
}

TEST_F(CaptureEnvironment, ACookieFileThatIsNoneIsRefusedByItsLine) {
  const std::string file = secrets_.File("cookies.txt");
  WriteBytes(file, "# Cookie file\n127.0.0.1\tFALSE\t/\tFALSE\t0\tfid\tHIDDEN-VALUE\textra\n");
  const CommandResult result = Capture({"--cookies", file, server_.Url("/x.html")});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.err.find("第 2 行不是 Cookie：应有 7 个以制表符分隔的字段，实有 8 个"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("HIDDEN-VALUE"), std::string::npos);
  EXPECT_EQ(server_.Requests("/x.html"), 0);
  EXPECT_TRUE(out_.Entries().empty());
}

// -- HTTP authentication.

std::shared_ptr<TestServer::Reply> LoginRequired() {
  auto refused = std::make_shared<TestServer::Reply>();
  refused->status = 401;
  refused->headers = {{"WWW-Authenticate", "Basic realm=\"orvantis test\""}};
  refused->body = Plain("rgb(255, 0, 0)");
  return refused;
}

std::string BasicCredentials(const std::string& user_and_password) {
  g_autofree gchar* encoded = g_base64_encode(
      reinterpret_cast<const guchar*>(user_and_password.data()), user_and_password.size());
  return std::string("Basic ") + encoded;
}

TEST_F(CaptureEnvironment, BasicAuthenticationAnswersTheCapturedHostOnlyAndOnce) {
  AddGated("/login.html", "Authorization", BasicCredentials("ann:pa55 w:rd"), LoginRequired());
  AddGated("/other-login.html", "Authorization", "Basic", LoginRequired());
  server_.AddPage("/framed.html", Plain("rgb(255, 255, 255)", OtherHostUrl("/other-login.html")));
  const std::string file = secrets_.File("login");
  WriteBytes(file, "ann:pa55 w:rd\n");

  CommandResult result = Capture({"-o", "{n}.png", "--auth", "@" + file, server_.Url("/login.html"),
                                  server_.Url("/framed.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(PixelOf("1.png", 100, 100), kBlue);
  // The other host's frame asked for a login and got none.
  EXPECT_GE(server_.Requests("/other-login.html"), 1);
  EXPECT_EQ(server_.HeaderOf("/other-login.html", "Authorization").value_or(""), "");
  EXPECT_EQ(PixelOf("2.png", 100, 250), kRed);

  // Without a login, and with a wrong one: the 401 page, tried at most
  // twice, and the picture failed at once as for any 401 (not after the
  // timeout, waiting on a login form nobody sees).
  for (const char* given : {"", "ann:wrong"}) {
    SCOPED_TRACE(given);
    const int before = server_.Requests("/login.html");
    std::vector<std::string> args = {"-o", "refused.png", server_.Url("/login.html")};
    if (*given) args.insert(args.begin(), {"--auth", given});
    result = Capture(args);
    EXPECT_EQ(result.exit_status, 1) << result.err;
    const auto reports = result.ReportsOn("out");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Member(reports[0], "status"), "failed");
    EXPECT_NE(Member(reports[0], "error").find("401"), std::string::npos) << result.out;
    EXPECT_LT(std::stoi(Member(reports[0], "milliseconds")), 20000);
    EXPECT_LE(server_.Requests("/login.html") - before, 2);
    EXPECT_EQ(result.err.find("wrong"), std::string::npos);
  }
}

// Secrets given through a file and a variable show in no process's command
// line while the run works, nor in its report or its errors.
TEST_F(CaptureEnvironment, SecretsStayOutOfTheProcessListTheReportAndTheErrors) {
  const std::string password = "pw-" + std::to_string(g_random_int());
  const std::string cookie_value = "cv-" + std::to_string(g_random_int());
  AddGated("/login.html", "Authorization", BasicCredentials("ann:" + password), LoginRequired());
  TestServer::Reply held;
  held.body = Plain("rgb(0, 0, 255)");
  held.delay_ms = 1500;
  server_.Add("/held.html", held);
  const std::string file = secrets_.File("cookie");
  WriteBytes(file, "sid=" + cookie_value);

  std::atomic<bool> done = false;
  CommandResult result;
  std::thread run([&] {
    result = Capture({"-o", "{n}.png", "--auth", "@env:ORVANTIS_TEST_LOGIN", "--cookie", "@" + file,
                      server_.Url("/held.html"), server_.Url("/login.html")},
                     {"ORVANTIS_TEST_LOGIN=ann:" + password});
    done = true;
  });
  // Every process's command line, looked at while the page is held back.
  bool seen_running = false;
  std::string shown;
  while (!done) {
    // The run's web process is up and its page asked for.
    if (server_.Requests("/held.html") > 0 &&
        !DescendantsNamed(getpid(), "WebKitWebProces").empty()) {
      seen_running = true;
      g_autoptr(GDir) proc = g_dir_open("/proc", 0, nullptr);
      while (const char* entry = proc ? g_dir_read_name(proc) : nullptr) {
        std::ifstream in(std::string("/proc/") + entry + "/cmdline", std::ios::binary);
        shown.append(std::istreambuf_iterator<char>(in), {});
      }
      break;
    }
    g_usleep(20000);
  }
  run.join();
  EXPECT_TRUE(seen_running);
  EXPECT_EQ(shown.find(password), std::string::npos);
  EXPECT_EQ(shown.find(cookie_value), std::string::npos);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(PixelOf("2.png", 100, 100), kBlue);
  for (const std::string& text : {result.out, result.err}) {
    EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_EQ(text.find(cookie_value), std::string::npos) << text;
  }

  // A value refused for its form, from the variable: not repeated either.
  const CommandResult refused =
      Capture({"--auth", "@env:ORVANTIS_TEST_LOGIN", server_.Url("/login.html")},
              {"ORVANTIS_TEST_LOGIN=" + password});
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.err.find("选项 --auth 的值应写作 用户名:密码"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find(password), std::string::npos);
}

// -- The page's environment.

// Rows 50 px tall, each blue when the page sees what it looks for: the
// dark scheme, reduced motion, the zone by name and by its hour, the
// language (and Intl's default), the frozen year and moment, and the
// frozen moment in a frame.
constexpr const char* kEnvironmentPage =
    "<!doctype html><html><head><style>"
    "body { margin: 0; } div, iframe { display: block; border: 0; height: 50px; width: 100%;"
    " background: rgb(255, 0, 0); }"
    "@media (prefers-color-scheme: dark) { #scheme { background: rgb(0, 0, 255); } }"
    "@media (prefers-reduced-motion: reduce) { #motion { background: rgb(0, 0, 255); } }"
    "</style></head><body><div id='scheme'></div><div id='motion'></div><div id='zone'></div>"
    "<div id='hour'></div><div id='language'></div><div id='numbers'></div>"
    "<div id='year'></div><iframe src='/frame.html'></iframe><p id='now'></p><script>"
    "function mark(id, seen) { if (seen) document.getElementById(id).style.background ="
    " 'rgb(0, 0, 255)'; }"
    "mark('zone', Intl.DateTimeFormat().resolvedOptions().timeZone === 'Asia/Tokyo');"
    "mark('hour', new Date(Date.UTC(2024, 0, 1, 0, 0)).getHours() === 9);"
    "mark('language', navigator.language === 'de-DE');"
    "mark('numbers', new Intl.NumberFormat().format(1234.5) === '1.234,5');"
    "mark('year', new Date().getFullYear() === 2031 && Date.now() === Date.UTC(2031, 0, 2, 3, 4, 5)"
    " && typeof Date() === 'string' && new Date(0).getTime() === 0);"
    "document.getElementById('now').textContent = Date.now() + ' ' + new Date();"
    "</script></body></html>";

constexpr const char* kFramePage =
    "<!doctype html><body style='margin: 0; background: rgb(255, 0, 0)'><script>"
    "if (Date.now() === Date.UTC(2031, 0, 2, 3, 4, 5))"
    " document.body.style.background = 'rgb(0, 0, 255)';</script>";

TEST_F(CaptureEnvironment, PagesSeeTheSchemeMotionZoneLanguageAndClockAskedFor) {
  server_.AddPage("/environment.html", kEnvironmentPage);
  server_.AddPage("/frame.html", kFramePage);
  CommandResult result = Capture({"-o", "plain.png", server_.Url("/environment.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  for (int row = 0; row < 8; ++row) EXPECT_EQ(PixelOf("plain.png", 100, 25 + row * 50), kRed);

  const std::vector<std::string> environment = {
      "--color-scheme", "dark",  "--reduced-motion", "--timezone",         "Asia/Tokyo",
      "--locale",       "de-DE", "--freeze-time",    "2031-01-02T12:04:05"};
  for (const char* name : {"first.png", "second.png"}) {
    std::vector<std::string> args = environment;
    args.insert(args.end(), {"-o", name, server_.Url("/environment.html")});
    result = Capture(args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(PixelOf("first.png", 100, 25 + row * 50), kBlue);
  }
  EXPECT_NE(server_.HeaderOf("/environment.html", "Accept-Language").value_or("").rfind("de-DE", 0),
            std::string::npos);
  // The moment the page printed is the same in both.
  EXPECT_EQ(ReadBytes(out_.File("first.png")), ReadBytes(out_.File("second.png")));

  // A light scheme asked for is what the page sees.
  result =
      Capture({"-o", "light.png", "--color-scheme", "light", server_.Url("/environment.html")});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(PixelOf("light.png", 100, 25), kRed);
}

TEST_F(CaptureEnvironment, UnknownZonesTagsAndMomentsAreRefusedByName) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const Case cases[] = {
      {{"--timezone", "Atlantis/Capital"}, "时区数据库中没有这个时区"},
      {{"--locale", "en_US"}, "语言标记的格式不对"},
      {{"--freeze-time", "yesterday"}, "无法识别的时刻"},
      {{"--color-scheme", "blue"}, "选项 --color-scheme 的值应为 light 或 dark"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.words[1]);
    std::vector<std::string> args = test.words;
    args.push_back(server_.Url("/x.html"));
    const CommandResult result = Capture(args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("：" + test.words[1] + "\n"), std::string::npos) << result.err;
  }
  EXPECT_EQ(server_.Requests("/x.html"), 0);
}

}  // namespace
}  // namespace orvantis::testing
