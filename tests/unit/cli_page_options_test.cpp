// The capture's options for logins and the page's environment: values
// read from files and variables, and the values refused, each in its own
// words, none repeating a secret.
#include "command/capture/cli_page_options.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/capture/cli_cookies.h"
#include "command/capture/cli_options.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Puts the command's name in front and an address behind, so that a test lists only the options it
// is about and no value is refused for want of an address.
CaptureOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "capture");
  args.push_back("example.com");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseCaptureOptions(int(argv.size()), argv.data());
}

// Sets an environment variable for one test.
class Variable {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the object; the tests pass literals. A
  // value already set is overwritten.
  Variable(const char* name, const char* value) : name_(name) { g_setenv(name, value, TRUE); }
  // Removes the variable and does not bring back an earlier value, so the name should be one that
  // nothing else in the process uses.
  ~Variable() { g_unsetenv(name_); }

 private:
  const char* name_;
};

TEST(PageOptions, SecretsComeFromTheLineAFileOrAVariable) {
  TempDir dir;
  // The password holds a colon and a blank, and the file ends in a line break. The break at the
  // end is dropped, whether "\n" here or "\r\n" in the cookie file, and all else is kept.
  WriteBytes(dir.File("auth"), "ann:pa:ss word\n");
  WriteBytes(dir.File("cookie"), "sid=from-file\r\n");
  const Variable variable("ORVANTIS_TEST_COOKIE", "theme=from=variable");
  const CaptureOptions options =
      Parse({"--auth", "@" + dir.File("auth"), "--cookie", "@" + dir.File("cookie"), "--cookie",
             "@env:ORVANTIS_TEST_COOKIE", "--cookie", "plain=given"});
  EXPECT_EQ(options.auth, "ann:pa:ss word");
  // The split is at the first colon, so later ones belong to the password: "ann:pa:ss word" gives
  // "ann" and "pa:ss word".
  EXPECT_EQ(SplitAuth(options.auth), (std::pair<std::string, std::string>{"ann", "pa:ss word"}));
  // Values from a file, a variable and the line itself go into one list in the order of the
  // options, with the source already replaced by its content.
  EXPECT_EQ(options.cookies,
            (std::vector<std::string>{"sid=from-file", "theme=from=variable", "plain=given"}));
  // As with the login, only the first "=" divides: "theme=from=variable" has the value
  // "from=variable".
  EXPECT_EQ(SplitCookie(options.cookies[1]),
            (std::pair<std::string, std::string>{"theme", "from=variable"}));
}

TEST(PageOptions, EnvironmentValuesAreTakenAsGivenOnceChecked) {
  const CaptureOptions options =
      Parse({"--color-scheme", "light", "--reduced-motion", "--timezone", "America/New_York",
             "--locale", "zh-Hans-CN", "--freeze-time", "2024-05-01T08:00:00"});
  EXPECT_EQ(options.color_scheme, "light");
  EXPECT_TRUE(options.reduced_motion);
  EXPECT_EQ(options.timezone, "America/New_York");
  EXPECT_EQ(options.locale, "zh-Hans-CN");
  // Without an offset the moment is one of the pages' zone (UTC-4 in May).
  EXPECT_EQ(MomentMilliseconds(options.freeze_time, ""), 1714550400000);
  // 08:00 at UTC-4 is 12:00 UTC, four hours or 14400000 ms after the result for the empty zone,
  // which counts as UTC.
  EXPECT_EQ(MomentMilliseconds(options.freeze_time, options.timezone), 1714564800000);
  // An offset in the text outweighs the zone passed in: 10:00:00.250 at +02:00 is 08:00:00.250
  // UTC, 250 ms after the first moment, and Tokyo plays no part.
  EXPECT_EQ(MomentMilliseconds("2024-05-01T10:00:00.250+02:00", "Asia/Tokyo"), 1714550400250);
}

TEST(PageOptions, RefusedValuesNameTheFaultButNeverTheSecret) {
  TempDir dir;
  // Every secret in this test contains the word SECRET, in files, variables and words alike, so
  // that one search at the end finds a leak from any source.
  WriteBytes(dir.File("no-colon"), "annSECRET\n");
  WriteBytes(dir.File("two-lines"), "ann:SECRET\nmore\n");
  const Variable variable("ORVANTIS_TEST_SECRET", "SECRETnoequals");
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string message;
  };
  // A line break at the end of a file is dropped, but one typed on the command line is refused, as
  // is the break left between two lines of a file. An empty variable name counts as not set, which
  // leaves two blanks in that message. 30 February has the right form but is no date.
  const Case cases[] = {
      {"CookieWithoutEquals", {"--cookie", "SECRET"}, "选项 --cookie 的值应写作 名称=值"},
      {"CookieEmptyName", {"--cookie", "=SECRET"}, "选项 --cookie 的值中名称不能为空"},
      {"CookieLineBreak",
       {"--cookie", "sid=SECRET\r\nX-Other: 1"},
       "选项 --cookie 的值不能含有换行或其他控制字符"},
      {"CookieTab", {"--cookie", "sid=SEC\tRET"}, "选项 --cookie 的值不能含有换行或其他控制字符"},
      {"CookieNameWithSpace",
       {"--cookie", "s id=SECRET"},
       "选项 --cookie 的名称不能含有空白、分号、逗号或引号"},
      {"CookieValueWithSemicolon",
       {"--cookie", "sid=SECRET; other=1"},
       "选项 --cookie 的值不能含有分号"},
      {"CookieFromAVariableWithoutEquals",
       {"--cookie", "@env:ORVANTIS_TEST_SECRET"},
       "选项 --cookie 的值应写作 名称=值"},
      {"CookieFromAnUnsetVariable",
       {"--cookie", "@env:ORVANTIS_TEST_UNSET"},
       "选项 --cookie 所指的环境变量 ORVANTIS_TEST_UNSET 没有设置"},
      {"AuthWithoutColon", {"--auth", "annSECRET"}, "选项 --auth 的值应写作 用户名:密码"},
      {"AuthEmptyUser", {"--auth", ":SECRET"}, "选项 --auth 的值中用户名不能为空"},
      {"AuthLineBreak", {"--auth", "ann:SECRET\n"}, "选项 --auth 的值不能含有换行或其他控制字符"},
      {"AuthDelete", {"--auth", "ann:SECRET\x7f"}, "选项 --auth 的值不能含有换行或其他控制字符"},
      {"AuthFromAFileWithoutColon",
       {"--auth", "@" + dir.File("no-colon")},
       "选项 --auth 的值应写作 用户名:密码"},
      {"AuthFromAFileOfTwoLines",
       {"--auth", "@" + dir.File("two-lines")},
       "选项 --auth 的值不能含有换行或其他控制字符"},
      {"AuthFromAMissingFile",
       {"--auth", "@" + dir.File("missing")},
       "选项 --auth 的值无法从文件 \"" + dir.File("missing") + "\" 读取："},
      {"AuthFromAFolder",
       {"--auth", "@" + dir.path()},
       "选项 --auth 的值无法从文件 \"" + dir.path() + "\" 读取："},
      {"AuthFromAnEmptyVariableName", {"--auth", "@env:"}, "选项 --auth 所指的环境变量  没有设置"},
      {"ColorSchemeOther",
       {"--color-scheme", "sepia"},
       "选项 --color-scheme 的值应为 light 或 dark：sepia"},
      {"TimeZoneUnknown",
       {"--timezone", "Mars/Olympus"},
       "时区数据库中没有这个时区（应写作如 Asia/Shanghai 的名称）：Mars/Olympus"},
      {"TimeZoneOffset",
       {"--timezone", "+05:00"},
       "时区数据库中没有这个时区（应写作如 Asia/Shanghai 的名称）：+05:00"},
      {"TimeZoneOutsideTheDatabase",
       {"--timezone", "../../../etc/passwd"},
       "时区数据库中没有这个时区（应写作如 Asia/Shanghai 的名称）：../../../etc/passwd"},
      {"LocaleWithUnderscore",
       {"--locale", "de_DE"},
       "语言标记的格式不对（应写作如 zh-CN、de-DE、en）：de_DE"},
      {"LocaleTooLong",
       {"--locale", "german"},
       "语言标记的格式不对（应写作如 zh-CN、de-DE、en）：german"},
      {"MomentWithoutTime",
       {"--freeze-time", "2024-05-01"},
       "无法识别的时刻（应为 ISO 8601 格式，如 2024-05-01T08:00:00+08:00）：2024-05-01"},
      {"MomentNoDate",
       {"--freeze-time", "2024-02-30T00:00:00Z"},
       "无法识别的时刻（应为 ISO 8601 格式，如 2024-05-01T08:00:00+08:00）：2024-02-30T00:00:00Z"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      Parse(test.words);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      const std::string message = error.what();
      // A file's reason follows its message.
      EXPECT_EQ(message.substr(0, test.message.size()), test.message);
      // Comparing only the start would let any message run on unnoticed. Extra text is therefore
      // allowed only where the expected part ends with the words for reading a file, after which
      // the system's reason follows.
      if (message.size() > test.message.size()) {
        EXPECT_NE(test.message.find("读取："), std::string::npos) << message;
      }
      EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;
    }
  }
}

// Each --cookie goes to every host of the run once, for that host alone;
// the file's cookies come as written, and a file address has no host.
TEST(PageOptions, CookiesGoToTheHostOfEveryAddressAfterThoseOfTheFile) {
  TempDir dir;
  // The tab-separated fields are domain, whether subdomains count, path, whether HTTPS is
  // required, expiry, name and value. An expiry of 0 means a session cookie.
  WriteBytes(dir.File("cookies.txt"), ".example.org\tTRUE\t/app\tTRUE\t0\tfid\tf\n");
  CaptureOptions options;
  options.cookies = {"a=1", "b=2"};
  options.cookie_file = dir.File("cookies.txt");
  // one.test appears under two schemes and two ports but is one host, so it must get each cookie
  // once. The file address must add none.
  const std::vector<PlannedPicture> pictures = {{"", "http://one.test/x", 400, 1, ""},
                                                {"", "https://one.test:8443/y", 800, 2, ""},
                                                {"", "http://127.0.0.1:8080/", 400, 3, ""},
                                                {"", "file:///tmp/page.html", 400, 4, ""}};
  const std::vector<Cookie> expected = {
      {"fid", "f", "example.org", true, "/app", true, false, 0},
      {"a", "1", "127.0.0.1"},
      {"b", "2", "127.0.0.1"},
      {"a", "1", "one.test"},
      {"b", "2", "one.test"},
  };
  EXPECT_EQ(CookiesForRun(options, pictures), expected);

  // The file is rewritten under the same name and read anew by the next call. Its second field is
  // neither TRUE nor FALSE, and the value is SECRET so that a message quoting the line would show
  // it.
  WriteBytes(dir.File("cookies.txt"), "example.org\tMAYBE\t/\tFALSE\t0\tfid\tSECRET\n");
  try {
    CookiesForRun(options, pictures);
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    // The message gives the file, the line and the field's place, counted from 1, and repeats
    // nothing of the line itself.
    EXPECT_EQ(std::string(error.what()),
              "Cookie 文件 \"" + dir.File("cookies.txt") +
                  "\" 第 1 行不是 Cookie：第 2 个字段应为 TRUE 或 FALSE");
  }
}

}  // namespace
}  // namespace orvantis
