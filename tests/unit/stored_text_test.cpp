#include "base/stored_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::Gb18030;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string expected;
};

class DecodeStoredTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStoredTextTest, Decodes) {
  EXPECT_EQ(DecodeStoredText(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeStoredTextTest,
    ::testing::Values(DecodeCase{"Empty", "", ""},
                      DecodeCase{"Ascii", "Home=about:blank\r\n", "Home=about:blank\r\n"},
                      DecodeCase{"Utf8Chinese", "起始页=首页", "起始页=首页"},
                      DecodeCase{"Utf8WithMark", "\xEF\xBB\xBF起始页", "起始页"},
                      DecodeCase{"OnlyMark", "\xEF\xBB\xBF", ""},
                      // Hard-coded so that the test does not trust the converter twice.
                      DecodeCase{"Gb18030", "\xC6\xF0\xCA\xBC\xD2\xB3", "起始页"},
                      DecodeCase{"Gb18030FourByte", "a\x81\x30\x81\x30", "a\xC2\x80"},
                      DecodeCase{"Gb18030WithAscii", "[\xC6\xF0]\r\n", "[起]\r\n"},
                      DecodeCase{"NulInUtf8", std::string("a\0起", 5), std::string("a\0起", 5)},
                      // 0xFF starts nothing in GB18030; the bytes around it survive.
                      DecodeCase{"JunkInGb18030", "\xC6\xF0\xFFx\xC6\xF0", "起\xEF\xBF\xBDx起"},
                      DecodeCase{"TruncatedAtEnd", "ok\xC6", "ok\xEF\xBF\xBD"},
                      DecodeCase{"BadTrailByte",
                                 "\x81\x7F"
                                 "z",
                                 "\xEF\xBF\xBD\x7Fz"},
                      DecodeCase{"DamagedUtf8WithMark",
                                 "\xEF\xBB\xBF"
                                 "a\xFF"
                                 "起",
                                 "a\xEF\xBF\xBD起"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeStoredTextTest, RoundTripsConvertedChineseText) {
  const std::string text = "[设置]\r\n主页=https://例子.中国/页面?查询=值\r\n";
  std::string bytes = Gb18030(text);
  ASSERT_FALSE(bytes.empty());
  ASSERT_NE(bytes, text);
  EXPECT_EQ(DecodeStoredText(bytes), text);
}

TEST(DecodeStoredTextTest, ResultIsAlwaysValidUtf8) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<char>(i));
    bytes.push_back(static_cast<char>(255 - i));
  }
  bytes += "ABC";
  std::string text = DecodeStoredText(bytes);
  std::erase(text, '\0');
  EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
  EXPECT_NE(text.find("ABC"), std::string::npos);
}

TEST(ReadFileBytesTest, ReadsBinaryContentAndReportsErrors) {
  testing::TempDir dir;
  const std::string content("a\0\r\n\xFF", 5);
  testing::WriteBytes(dir.File("f"), content);
  int error_number = 0;
  EXPECT_EQ(ReadFileBytes(dir.File("f"), &error_number), content);

  EXPECT_EQ(ReadFileBytes(dir.File("missing"), &error_number), std::nullopt);
  EXPECT_EQ(error_number, ENOENT);
  EXPECT_EQ(ReadFileBytes(dir.path(), &error_number), std::nullopt);
  EXPECT_EQ(error_number, EISDIR);
}

}  // namespace
}  // namespace orvantis
