#include "base/history_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/error.h"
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
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerializeHistoryTest, EndsEveryItemWithCrLf) {
  EXPECT_EQ(SerializeHistory({}), "");
  EXPECT_EQ(SerializeHistory({"a"}), "a\r\n");
  EXPECT_EQ(SerializeHistory({"a", "", "起始页"}), "a\r\n\r\n起始页\r\n");
}

TEST(SerializeHistoryTest, RoundTrips) {
  for (const Items& items : {Items{}, Items{""}, Items{"", ""}, Items{"a", "", "b", ""},
                             Items{"https://例子.中国/?q=1", "about:blank"}}) {
    EXPECT_EQ(ParseHistory(SerializeHistory(items)), items);
  }
}

class HistoryFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.File("VarneloURL.txt");
};

TEST_F(HistoryFileTest, SavesUtf8WithCrLfAndLoadsBack) {
  const Items items{"https://例子.中国/", "", "about:blank"};
  SaveHistoryFile(path_, items);
  EXPECT_EQ(ReadBytes(path_), "https://例子.中国/\r\n\r\nabout:blank\r\n");
  EXPECT_EQ(LoadHistoryFile(path_), items);

  SaveHistoryFile(path_, {});
  EXPECT_EQ(ReadBytes(path_), "");
  EXPECT_EQ(LoadHistoryFile(path_), Items{});
  EXPECT_EQ(dir_.Entries(), Items{"VarneloURL.txt"});
}

TEST_F(HistoryFileTest, LoadsGb18030File) {
  WriteBytes(path_, Gb18030("http://例子.中国/起始页\r\nhttp://a/\r\n"));
  EXPECT_EQ(LoadHistoryFile(path_), (Items{"http://例子.中国/起始页", "http://a/"}));
}

TEST_F(HistoryFileTest, BytesAfterNulDoNotChangeTheEncoding) {
  // Invalid UTF-8 after the NUL must not make the UTF-8 part read as GB18030.
  WriteBytes(path_, std::string("起始页\r\n\0\xFF\xFE", 14));
  EXPECT_EQ(LoadHistoryFile(path_), Items{"起始页"});
}

TEST_F(HistoryFileTest, OpenFailureNamesFileAndReason) {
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
  EXPECT_TRUE(dir_.Entries().empty());
}

}  // namespace
}  // namespace orvantis
