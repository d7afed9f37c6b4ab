/*
 * Checks the two steps that turn a stored file into text: ReadFileBytes, which takes only regular
 * files up to a size limit, and DecodeStoredText, which makes UTF-8 of the bytes. The decoder is
 * driven by a table and two larger samples, the reader by real files, links and a FIFO in a
 * temporary folder. The steps are tested apart, so no decoding case depends on the disk. A refused
 * read gives nullopt and leaves its cause in the ReadFailure passed in.
 */
#include "base/stored_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_file.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::Gb18030;

struct DecodeCase {
  const char* name;
  // A std::string and not a char pointer, because one row holds a NUL: its length of 5 counts 'a',
  // the NUL and the three bytes of the Chinese character.
  std::string bytes;
  std::string expected;
};

// The table is registered as Cases/DecodeStoredTextTest, so the plain tests below that share the
// name form a suite of their own.
class DecodeStoredTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStoredTextTest, Decodes) {
  EXPECT_EQ(DecodeStoredText(GetParam().bytes), GetParam().expected);
}

// Valid UTF-8 is kept, a leading mark is dropped, and other lines are read as GB18030, with EF BF
// BD (U+FFFD) for what cannot be converted. In 81 7F the second byte cannot complete a character,
// so only 81 is replaced and 7F stays. With a mark the text remains UTF-8 even when damaged. One
// literal is split after BF because the 'a' that follows would be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeStoredTextTest,
    ::testing::Values(
        DecodeCase{"Empty", "", ""},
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
                   "a\xEF\xBF\xBD起"},
        // Line by line: a stray byte changes its own line only.
        DecodeCase{"StrayByteLineAmongUtf8", "http://例子.测试/页面0\r\ncaf\xE9\r\n页面1",
                   "http://例子.测试/页面0\r\ncaf\xEF\xBF\xBD\r\n页面1"},
        DecodeCase{"Gb18030LineAmongUtf8", "起始页\n\xC6\xF0\xCA\xBC\r页", "起始页\n起始\r页"},
        DecodeCase{"LineBreaksKept", "\r\n\r\n\xC6\xF0\n\n", "\r\n\r\n起\n\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DecodeStoredTextTest, RoundTripsConvertedChineseText) {
  const std::string text = "[设置]\r\n主页=https://例子.中国/页面?查询=值\r\n";
  std::string bytes = Gb18030(text);
  // The converted bytes must differ from the text, or a decoder that returned its input unchanged
  // would pass.
  ASSERT_FALSE(bytes.empty());
  ASSERT_NE(bytes, text);
  EXPECT_EQ(DecodeStoredText(bytes), text);
}

TEST(DecodeStoredTextTest, ResultIsAlwaysValidUtf8) {
  std::string bytes;
  // Pairs each byte value with its complement, from 00 FF to FF 00. The last byte is thus a NUL,
  // which cannot take the "ABC" added next as the rest of a character.
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<char>(i));
    bytes.push_back(static_cast<char>(255 - i));
  }
  bytes += "ABC";
  std::string text = DecodeStoredText(bytes);
  // g_utf8_validate refuses a NUL when given a length, though it is valid UTF-8, so the NULs are
  // taken out first.
  std::erase(text, '\0');
  EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
  EXPECT_NE(text.find("ABC"), std::string::npos);
}

TEST(ReadFileBytesTest, ReadsRegularFilesThroughLinksUpToTheLimit) {
  testing::TempDir dir;
  const std::string content("a\0\r\n\xFF", 5);
  testing::WriteBytes(dir.File("f"), content);
  // The target is relative to the link's own folder, so the working directory does not matter.
  ASSERT_EQ(symlink("f", dir.File("link").c_str()), 0);
  ReadFailure failure;
  EXPECT_EQ(ReadFileBytes(dir.File("f"), &failure), content);
  EXPECT_EQ(ReadFileBytes(dir.File("link"), &failure), content);
  // The limit is inclusive: five bytes pass a limit of five.
  EXPECT_EQ(ReadFileBytes(dir.File("f"), &failure, /*limit=*/5), content);
}

// Files that are no stored file of ours: each is refused at once, with its
// reason, and none is read (a FIFO without a writer would block, a device
// would never end).
TEST(ReadFileBytesTest, RefusesWhatIsNoRegularFileOrTooLarge) {
  testing::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.File("zero").c_str()), 0);
  testing::WriteBytes(dir.File("six"), "123456");
  struct Case {
    std::string path;
    size_t limit;
    int error_number;
    std::string reason;
  };
  // The size in the reason is in whole megabytes, so a limit of 5 bytes reads as 0 MB. The link to
  // the device is followed, and what it leads to is refused.
  const Case cases[] = {
      {dir.File("missing"), kStoredFileLimit, ENOENT, SystemReason(ENOENT)},
      {dir.path(), kStoredFileLimit, EISDIR, SystemReason(EISDIR)},
      {dir.File("fifo"), kStoredFileLimit, EINVAL, "这不是普通文件，不能读取"},
      {dir.File("zero"), kStoredFileLimit, EINVAL, "这不是普通文件，不能读取"},
      {dir.File("six"), 5, EFBIG, "文件过大（超过 0 MB），不能读取"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ReadFailure failure;
    EXPECT_EQ(ReadFileBytes(c.path, &failure, c.limit), std::nullopt);
    EXPECT_EQ(failure.error_number, c.error_number);
    EXPECT_EQ(failure.reason, c.reason);
  }
  ReadFailure failure;
  // The same file is read under a larger limit, so its size alone caused the refusal above.
  EXPECT_EQ(ReadFileBytes(dir.File("six"), &failure, size_t(1) << 20), "123456");
}

TEST(ReadFileBytesTest, LimitIsStatedInTheReason) {
  testing::TempDir dir;
  // A sparse file: larger than the limit without taking the space.
  const std::string big = dir.File("big");
  testing::WriteBytes(big, "x");
  // One byte past the default limit is the smallest size that must be refused.
  ASSERT_EQ(truncate(big.c_str(), off_t(kStoredFileLimit) + 1), 0);
  ReadFailure failure;
  EXPECT_EQ(ReadFileBytes(big, &failure), std::nullopt);
  EXPECT_EQ(failure.reason, "文件过大（超过 64 MB），不能读取");
}

}  // namespace
}  // namespace orvantis
