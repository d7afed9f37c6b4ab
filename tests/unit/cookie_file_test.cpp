// The cookie file of --cookies: what a cookie line says, and the files
// refused by the line that is not a cookie, without showing any value.
#include "base/cookie_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Gives cookie text to ParseCookieFile and paths to ReadCookieFile, and compares the cookies or
// the Error message that comes back. A line has seven fields separated by tabs: domain, subdomain
// flag, path, secure flag, expiry, name and value. The parser names the line in its refusals, and
// reading from a path puts the file's name in front.
TEST(CookieFile, ReadsCookiesWithTheirFlagsAndSkipsComments) {
  const std::string text =
      "# Cookie file\n"
      "\n"
      ".example.com\tTRUE\t/\tFALSE\t0\tsession\tabc=def\n"
      "#HttpOnly_shop.example.com\tFALSE\t/cart\tTRUE\t1893456000\ttoken\t\n"
      "# a comment with\ttabs\tthat\tis\tno\tcookie\tline\r\n"
      "localhost\tFALSE\t/\tFALSE\t0\tlang\tzh\r\n";
  // The comment with tabs has seven fields as well, so a leading # must be recognised before
  // fields are counted. "#HttpOnly_" is the exception: it marks a cookie and is removed from the
  // domain, as is a leading dot. An empty value is accepted, and the carriage return is not part
  // of "zh".
  const std::vector<Cookie> cookies = ParseCookieFile(text);
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[0], (Cookie{"session", "abc=def", "example.com", true, "/", false, false, 0}));
  EXPECT_EQ(cookies[1],
            (Cookie{"token", "", "shop.example.com", false, "/cart", true, true, 1893456000}));
  EXPECT_EQ(cookies[2], (Cookie{"lang", "zh", "localhost", false, "/", false, false, 0}));
}

TEST(CookieFile, RefusesALineThatIsNoCookieByItsNumberWithoutItsValue) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string good = "example.com\tFALSE\t/\tFALSE\t0\tok\tfine\n";
  // The number of fields is checked before the bytes: the Binary row starts with a byte that is
  // not UTF-8 but is refused for having one field. Its explicit length of 16 keeps the NUL bytes
  // in the string. A lone dot counts as an empty domain, and 99999999999999999999 does not fit in
  // 64 bits.
  const Case cases[] = {
      {"SixFields", good + "example.com\tFALSE\t/\tFALSE\t0\tSECRET\n",
       "第 2 行不是 Cookie：应有 7 个以制表符分隔的字段，实有 6 个"},
      {"SpacesForTabs", "example.com FALSE / FALSE 0 name SECRET\n",
       "第 1 行不是 Cookie：应有 7 个以制表符分隔的字段，实有 1 个"},
      {"SubdomainFlag", "# c\n" + good + "example.com\tyes\t/\tFALSE\t0\tname\tSECRET\n",
       "第 3 行不是 Cookie：第 2 个字段应为 TRUE 或 FALSE"},
      {"SecureFlagLowerCase", "example.com\tFALSE\t/\ttrue\t0\tname\tSECRET\n",
       "第 1 行不是 Cookie：第 4 个字段应为 TRUE 或 FALSE"},
      {"ExpiryNegative", "example.com\tFALSE\t/\tFALSE\t-1\tname\tSECRET\n",
       "第 1 行不是 Cookie：过期时间应为不小于 0 的整数（0 为会话 Cookie）"},
      {"ExpiryText", "example.com\tFALSE\t/\tFALSE\tsoon\tname\tSECRET\n",
       "第 1 行不是 Cookie：过期时间应为不小于 0 的整数（0 为会话 Cookie）"},
      {"ExpiryTooLarge", "example.com\tFALSE\t/\tFALSE\t99999999999999999999\tname\tSECRET\n",
       "第 1 行不是 Cookie：过期时间应为不小于 0 的整数（0 为会话 Cookie）"},
      {"EmptyName", "example.com\tFALSE\t/\tFALSE\t0\t\tSECRET\n",
       "第 1 行不是 Cookie：域名、路径和名称不能为空"},
      {"DotAlone", ".\tTRUE\t/\tFALSE\t0\tname\tSECRET\n",
       "第 1 行不是 Cookie：域名、路径和名称不能为空"},
      {"ControlCharacter", "example.com\tFALSE\t/\tFALSE\t0\tname\tSEC\x01RET\n",
       "第 1 行不是 Cookie：含有控制字符或不是 UTF-8 的字节"},
      {"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       "第 1 行不是 Cookie：应有 7 个以制表符分隔的字段，实有 1 个"},
      {"NotUtf8", "example.com\tFALSE\t/\tFALSE\t0\tname\tSECRET\xff\n",
       "第 1 行不是 Cookie：含有控制字符或不是 UTF-8 的字节"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      ParseCookieFile(test.text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      // Comparing the whole message also proves that no part of the value was added to it.
      EXPECT_EQ(std::string(error.what()), test.message);
    }
  }
}

TEST(CookieFile, AFileIsNamedInItsRefusalAndOnlyRegularFilesAreRead) {
  TempDir dir;
  const std::string path = dir.File("cookies.txt");
  WriteBytes(path, "example.com\tFALSE\t/\tFALSE\t0\tname\n");
  try {
    ReadCookieFile(path);
    ADD_FAILURE() << "accepted";
  } catch (const Error& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "Cookie 文件 \"" + path + "\" 第 1 行不是 Cookie：应有 7 个以制表符分隔的字段，实有 6 个");
  }
  WriteBytes(path, "example.com\tFALSE\t/\tFALSE\t0\tname\tvalue\n");
  EXPECT_EQ(ReadCookieFile(path).size(), 1u);
  // A folder exists but is not a regular file; it must be refused with the same opening words as a
  // missing one.
  for (const std::string& unreadable : {dir.path(), dir.File("missing.txt")}) {
    SCOPED_TRACE(unreadable);
    try {
      ReadCookieFile(unreadable);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      // Searching backwards from position 0 can match at the start alone, so this tests the
      // beginning of the message and leaves the reason after the colon open.
      EXPECT_EQ(std::string(error.what()).rfind("Cookie 文件 \"" + unreadable + "\" 无法读取：", 0),
                0u)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace orvantis
