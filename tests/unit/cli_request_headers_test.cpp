// --header: the lines it accepts, the ones it refuses and in which words,
// and where a line may come from. A value never shows in a refusal.
#include "command/capture/cli_request_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace orvantis {
namespace {

// Runs header lines through their two stages and then through the call that takes whole option
// values. HeaderLinesOf turns one value and its position into lines that know their source,
// ParseHeaderLine splits such a line into name and value or throws UsageError, and
// ReadRequestHeaders accepts direct lines, files and environment variables in one list. The shared
// secret value appears in accepted and refused lines alike, so a refusal can be searched for it.
constexpr const char* kSecret = "s3cret-value";

TEST(RequestHeaders, AcceptedLines) {
  // The first colon alone separates name from value, so "Bearer a:b:c" stays whole. Spaces around
  // the value are dropped, and an empty value is accepted where an empty name is not.
  const struct {
    const char* line;
    RequestHeader header;
  } cases[] = {
      {"X-Token: s3cret-value", {"X-Token", kSecret}},
      {"X-Token:s3cret-value", {"X-Token", kSecret}},
      {"X-Token:   s3cret-value  ", {"X-Token", kSecret}},
      {"Authorization: Bearer a:b:c", {"Authorization", "Bearer a:b:c"}},
      {"X-Empty:", {"X-Empty", ""}},
      {"!#$%&'*+-.^_`|~09az: v", {"!#$%&'*+-.^_`|~09az", "v"}},
      {"Accept-Language: 中文", {"Accept-Language", "中文"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseHeaderLine({c.line, "the source"}), c.header);
  }
}

TEST(RequestHeaders, RefusedLinesNameTheirSourceNeverTheirText) {
  // Control characters are looked for before the name is judged: "X-To\nken" also has a bad name
  // but gets the control character message. The bytes C2 85 are valid UTF-8 for U+0085, so control
  // characters beyond ASCII count too. The line is a std::string because one case holds a NUL,
  // which would end a C string.
  const struct {
    std::string line;
    const char* message;
  } cases[] = {
      {"X-Token s3cret-value", "请求头应写作“名称: 值”，第 2 个 --header 中没有冒号"},
      {"s3cret-value", "请求头应写作“名称: 值”，第 2 个 --header 中没有冒号"},
      {": s3cret-value",
       "请求头名称为空或含有不允许的字符（只能用字母、数字和 !#$%&'*+-.^_`|~），见 第 2 个 "
       "--header"},
      {"X Token: s3cret-value",
       "请求头名称为空或含有不允许的字符（只能用字母、数字和 !#$%&'*+-.^_`|~），见 第 2 个 "
       "--header"},
      {"X-Token : s3cret-value",
       "请求头名称为空或含有不允许的字符（只能用字母、数字和 !#$%&'*+-.^_`|~），见 第 2 个 "
       "--header"},
      {"X(Token): s3cret-value",
       "请求头名称为空或含有不允许的字符（只能用字母、数字和 !#$%&'*+-.^_`|~），见 第 2 个 "
       "--header"},
      {"Tökén: s3cret-value",
       "请求头名称为空或含有不允许的字符（只能用字母、数字和 !#$%&'*+-.^_`|~），见 第 2 个 "
       "--header"},
      {"X-Token: s3cret-value\r\nX-Evil: 1",
       "请求头不能含有换行、制表符或其他控制字符，见 第 2 个 --header"},
      {"X-Token: s3cret-value\nHost: evil.test",
       "请求头不能含有换行、制表符或其他控制字符，见 第 2 个 --header"},
      {"X-Token: s3cret\tvalue", "请求头不能含有换行、制表符或其他控制字符，见 第 2 个 --header"},
      {std::string("X-Token: s3cret") + '\0' + "-value",
       "请求头不能含有换行、制表符或其他控制字符，见 第 2 个 --header"},
      {"X-Token: s3cret\x7f-value",
       "请求头不能含有换行、制表符或其他控制字符，见 第 2 个 --header"},
      {"X-Token: s3cret\xc2\x85-value",
       "请求头不能含有换行、制表符或其他控制字符，见 第 2 个 --header"},
      {"X-To\nken: s3cret-value", "请求头不能含有换行、制表符或其他控制字符，见 第 2 个 --header"},
      {"X-Token: s3cret\xff-value", "请求头含有不是 UTF-8 的字节，见 第 2 个 --header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      const std::vector<HeaderLine> lines = HeaderLinesOf(c.line, 2);
      // A line break inside a directly given value must not split it. The text after the break
      // would otherwise become a header of its own instead of being refused.
      ASSERT_EQ(lines.size(), 1u);
      ParseHeaderLine(lines[0]);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      // Searches for the first part of the value, because several cases put a character in the
      // middle of it.
      EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
    }
  }
}

TEST(RequestHeaders, ComeFromAFileOrAVariable) {
  testing::TempDir folder;
  const std::string file = folder.File("headers.txt");
  // Mixes both kinds of line ending and has blank lines, which are skipped. The expected result
  // keeps the order of the arguments and, within the file, of its lines.
  testing::WriteBytes(file, "X-Token: s3cret-value\r\n\n  \nAccept-Language: zh\n");
  g_setenv("ORVANTIS_TEST_HEADER", "X-From-Variable: s3cret-value", TRUE);
  const std::vector<RequestHeader> headers =
      ReadRequestHeaders({"X-First: 1", "@" + file, "@env:ORVANTIS_TEST_HEADER"});
  const std::vector<RequestHeader> expected = {{"X-First", "1"},
                                               {"X-Token", kSecret},
                                               {"Accept-Language", "zh"},
                                               {"X-From-Variable", kSecret}};
  EXPECT_EQ(headers, expected);

  // A refused line of a file names the file and its line; one of a
  // variable names the variable.
  const std::string bad = folder.File("bad.txt");
  testing::WriteBytes(bad, "X-Good: 1\n\nX-Token s3cret-value\n");
  g_setenv("ORVANTIS_TEST_BAD_HEADER", "X-Token s3cret-value", TRUE);
  const std::string missing = folder.File("missing.txt");
  const std::string empty = folder.File("empty.txt");
  // A file with nothing but blank lines is refused, not read as an empty set of headers.
  testing::WriteBytes(empty, "\n \n");
  // The variable could be inherited from the environment the tests run in, so it is removed first.
  g_unsetenv("ORVANTIS_TEST_UNSET");
  const struct {
    std::string value;
    std::string message;
  } refusals[] = {
      {"@" + bad, "请求头应写作“名称: 值”，文件 \"" + bad + "\" 第 3 行 中没有冒号"},
      {"@env:ORVANTIS_TEST_BAD_HEADER",
       "请求头应写作“名称: 值”，环境变量 ORVANTIS_TEST_BAD_HEADER 中没有冒号"},
      {"@env:ORVANTIS_TEST_UNSET", "环境变量 ORVANTIS_TEST_UNSET 没有设置"},
      {"@" + empty, "请求头文件 \"" + empty + "\" 中没有请求头"},
      {"@" + missing, "无法读取请求头文件 \"" + missing + "\"："},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.value);
    try {
      ReadRequestHeaders({c.value});
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      const std::string message = error.what();
      // An unreadable file's reason is the system's, after the colon.
      EXPECT_EQ(message.substr(0, c.message.size()), c.message);
      EXPECT_EQ(message.find("s3cret"), std::string::npos);
    }
  }
  // The environment belongs to the whole process; variables left set would be seen by tests that
  // run later.
  g_unsetenv("ORVANTIS_TEST_HEADER");
  g_unsetenv("ORVANTIS_TEST_BAD_HEADER");
}

}  // namespace
}  // namespace orvantis
