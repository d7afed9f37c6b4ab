/*
 * Checks the history list on its way between memory and disk: splitting text into items, joining
 * items into CR LF lines, and loading and saving the file. The text tests work on strings alone,
 * while the HistoryFileTest fixture gives each file test a fresh folder and path. Saved bytes are
 * compared exactly and then loaded again, so the two directions are checked against each other as
 * well as alone. Failures are recognised by the full message of the Error thrown.
 */
#include "base/history_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/stored_text.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::Gb18030;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Items = std::vector<std::string>;

struct ParseCase {
  const char* name;
  std::string text;
  Items expected;
};

class ParseHistoryTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseHistoryTest, Splits) { EXPECT_EQ(ParseHistory(GetParam().text), GetParam().expected); }

// A break ends an item and does not start another, so "a\r\n" gives one item and "\r\n" gives one
// empty item. CR LF counts as one break, but LF CR as two. Texts with a NUL pass their length, 11
// and 4 bytes, because a std::string built from the bare literal would end at the NUL and test
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHistoryTest,
    ::testing::Values(ParseCase{"Empty", "", {}}, ParseCase{"OneWithoutBreak", "a", {"a"}},
                      ParseCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      ParseCase{"Lf", "a\nb\n", {"a", "b"}}, ParseCase{"Cr", "a\rb\r", {"a", "b"}},
                      ParseCase{"Mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
                      ParseCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
                      ParseCase{"EmptyLineBetween", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                      ParseCase{"OnlyABreak", "\r\n", {""}},
                      ParseCase{"FinalBreakAddsNothing", "a\r\n", {"a"}},
                      ParseCase{"TwoFinalBreaks", "a\r\n\r\n", {"a", ""}},
                      ParseCase{"NulStops", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
                      ParseCase{"NulFirst", std::string("\0a\r\n", 4), {}},
                      ParseCase{
                          "ChineseAddress", "https://例子.中国/页\r\n", {"https://例子.中国/页"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SerializeHistoryTest, EndsEveryItemWithCrLf) {
  EXPECT_EQ(SerializeHistory({}), "");
  EXPECT_EQ(SerializeHistory({"a"}), "a\r\n");
  EXPECT_EQ(SerializeHistory({"a", "", "起始页"}), "a\r\n\r\n起始页\r\n");
}

// Whatever an address holds, it is stored as one line; CR, LF and NUL are
// what a line cannot hold, so they go.
TEST(SerializeHistoryTest, EveryAddressStaysOneLine) {
  struct Case {
    std::string address;
    std::string stored;
  };
  const Case cases[] = {
      {"http://a/\r\nhttp://b/", "http://a/http://b/"},
      {"\nhttp://a/\r", "http://a/"},
      {std::string("http://a/\0b", 11), "http://a/b"},
      {"\r\n", ""},
      // A leading byte-order mark survives the reader, which removes one.
      {"\xEF\xBB\xBFhttp://a/", "\xEF\xBB\xBFhttp://a/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The second item shows whether the first spilled over: a break left in the address would push
    // "tail" to a third place.
    const Items items{c.address, "tail"};
    const std::string text = SerializeHistory(items);
    EXPECT_EQ(ParseHistory(DecodeStoredText(text)), (Items{c.stored, "tail"}));
  }
}

TEST(SerializeHistoryTest, RoundTrips) {
  // An empty list and a list of one empty item must stay different: the first is stored as "", the
  // second as "\r\n". Trailing empty items must survive too.
  for (const Items& items : {Items{}, Items{""}, Items{"", ""}, Items{"a", "", "b", ""},
                             Items{"https://例子.中国/?q=1", "about:blank"}}) {
    EXPECT_EQ(ParseHistory(SerializeHistory(items)), items);
  }
}

class HistoryFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string path_ = dir_.File("VarneloURL.txt");
};

TEST_F(HistoryFileTest, SavesUtf8WithCrLfAndLoadsBack) {
  const Items items{"https://例子.中国/", "", "about:blank"};
  SaveHistoryFile(path_, items);
  EXPECT_EQ(ReadBytes(path_), "https://例子.中国/\r\n\r\nabout:blank\r\n");
  EXPECT_EQ(LoadHistoryFile(path_), items);

  // Saving an empty list over a longer file must leave zero bytes, not the old lines.
  SaveHistoryFile(path_, {});
  EXPECT_EQ(ReadBytes(path_), "");
  EXPECT_EQ(LoadHistoryFile(path_), Items{});
  // No temporary file may stay beside the history after two saves.
  EXPECT_EQ(dir_.Entries(), Items{"VarneloURL.txt"});
}

TEST_F(HistoryFileTest, LoadsGb18030File) {
  WriteBytes(path_, Gb18030("http://例子.中国/起始页\r\nhttp://a/\r\n"));
  EXPECT_EQ(LoadHistoryFile(path_), (Items{"http://例子.中国/起始页", "http://a/"}));
}

// One stray byte must not turn the other lines into mojibake, neither when
// read nor when written back.
TEST_F(HistoryFileTest, MixedEncodingsAreReadLineByLineAndWrittenAsUtf8) {
  // The lone \xE9 before the line break is neither complete UTF-8 nor a complete GB18030
  // character, so that line alone gets U+FFFD, while its neighbours are read in the encoding each
  // one is in.
  WriteBytes(path_, "http://例子.测试/页面0\r\ncaf\xE9\r\n" + Gb18030("http://例子.中国/起始页") +
                        "\r\nhttp://例子.测试/页面1\r\n");
  const Items expected{"http://例子.测试/页面0", "caf\xEF\xBF\xBD", "http://例子.中国/起始页",
                       "http://例子.测试/页面1"};
  EXPECT_EQ(LoadHistoryFile(path_), expected);
  SaveHistoryFile(path_, LoadHistoryFile(path_));
  EXPECT_EQ(ReadBytes(path_),
            "http://例子.测试/页面0\r\ncaf\xEF\xBF\xBD\r\nhttp://例子.中国/起始页\r\n"
            "http://例子.测试/页面1\r\n");
}

TEST_F(HistoryFileTest, SymlinkedFileIsUpdatedWhereItLives) {
  // The real file lives in another folder, so replacing the name in dir_ would turn the link into
  // a plain file and leave the real one old. The checks after the save look at both.
  TempDir elsewhere;
  const std::string real = elsewhere.File("history.txt");
  WriteBytes(real, "http://old/\r\n");
  ASSERT_EQ(symlink(real.c_str(), path_.c_str()), 0);
  EXPECT_EQ(LoadHistoryFile(path_), Items{"http://old/"});
  SaveHistoryFile(path_, {"http://new/", "http://old/"});
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(ReadBytes(real), "http://new/\r\nhttp://old/\r\n");
}

TEST_F(HistoryFileTest, SpecialFilesAreRefusedWithoutReading) {
  // Opening a FIFO for reading waits until a writer comes, and /dev/zero never ends, so a loader
  // that simply opened and read would hang here. The second is reached through a link, so the type
  // that counts is that of the target.
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir_.File("zero").c_str()), 0);
  for (const std::string& path : {dir_.File("fifo"), dir_.File("zero")}) {
    try {
      LoadHistoryFile(path);
      ADD_FAILURE() << "no exception for " << path;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot open file \"" + path + "\". 这不是普通文件，不能读取");
    }
  }
}

TEST_F(HistoryFileTest, BytesAfterNulDoNotChangeTheEncoding) {
  // Invalid UTF-8 after the NUL must not make the UTF-8 part read as GB18030.
  WriteBytes(path_, std::string("起始页\r\n\0\xFF\xFE", 14));
  EXPECT_EQ(LoadHistoryFile(path_), Items{"起始页"});
}

TEST_F(HistoryFileTest, OpenFailureNamesFileAndReason) {
  // A folder in place of the file and a file in a folder that does not exist are both reported as
  // failures to open, each with its own system reason.
  for (const auto& [path, error_number] :
       {std::pair{dir_.path(), EISDIR}, std::pair{dir_.File("missing/VarneloURL.txt"), ENOENT}}) {
    try {
      LoadHistoryFile(path);
      ADD_FAILURE() << "no exception for " << path;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot open file \"" + path + "\". " + SystemReason(error_number));
    }
  }
}

TEST_F(HistoryFileTest, CreateFailureNamesFileAndKeepsNothing) {
  const std::string path = dir_.File("missing/VarneloURL.txt");
  try {
    SaveHistoryFile(path, {"a"});
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + path + "\". " + SystemReason(ENOENT));
  }
  // Saving does not create the missing folder, and no temporary file is left in the one that
  // exists.
  EXPECT_TRUE(dir_.Entries().empty());
}

}  // namespace
}  // namespace orvantis
