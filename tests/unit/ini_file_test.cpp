/*
 * Checks reading and writing of INI settings at two levels: a document held as text in memory, and
 * a file on disk. Two tables drive the text level: one parses a text and looks up a key, the other
 * parses, sets a value and compares the whole serialized text, so damage to an untouched line
 * fails as well. The file level points SettingsFile at a path in a fresh temporary directory and
 * checks values read back, raw bytes and directory entries. Its cases include files that are
 * missing, linked, in another encoding, partly undecodable or impossible to write.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/error.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::Gb18030;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct ReadCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  // std::nullopt stands for a key that is not found, which differs from a key found without a
  // value: the line "k=" must give an empty string.
  std::optional<std::string> expected;
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, Get) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(IniDocument::Parse(c.text).Get(c.section, c.key), c.expected);
}

// Blanks are trimmed before quotes are looked at, and a single matching pair comes off: ""a""
// becomes "a", and blanks inside the quotes survive. The first matching section decides alone: in
// FirstSectionCounts the key k stands only in the second section, so the lookup finds nothing. The
// lambda turns the name field into the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[Main]\r\nHome=a\r\n", "Main", "Home", "a"},
        ReadCase{"NamesIgnoreCase", "[MAIN]\r\nhOmE=a\r\n", "main", "HOME", "a"},
        ReadCase{"CaseFoldIsAsciiOnly", "[Ä]\r\nk=a\r\n", "ä", "k", std::nullopt},
        ReadCase{"BlanksAroundSectionName", " [ \tMain  ] \r\nk=a\r\n", "Main", "k", "a"},
        ReadCase{"BlanksAroundKeyAndValue", "[s]\r\n \t k \t= \t a b \t\r\n", "s", "k", "a b"},
        ReadCase{"DoubleQuotes", "[s]\r\nk= \" a \" \r\n", "s", "k", " a "},
        ReadCase{"SingleQuotes", "[s]\r\nk='a'\r\n", "s", "k", "a"},
        ReadCase{"OnlyOnePairOfQuotes", "[s]\r\nk=\"\"a\"\"\r\n", "s", "k", "\"a\""},
        ReadCase{"MismatchedQuotesStay", "[s]\r\nk=\"a'\r\n", "s", "k", "\"a'"},
        ReadCase{"LoneQuoteStays", "[s]\r\nk=\"\r\n", "s", "k", "\""},
        ReadCase{"EmptyQuotes", "[s]\r\nk=\"\"\r\n", "s", "k", ""},
        ReadCase{"EmptyValue", "[s]\r\nk=\r\n", "s", "k", ""},
        ReadCase{"EqualsInValue", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
        ReadCase{"MissingKey", "[s]\r\nk=a\r\n", "s", "other", std::nullopt},
        ReadCase{"MissingSection", "[s]\r\nk=a\r\n", "t", "k", std::nullopt},
        ReadCase{"KeyOfOtherSection", "[s]\r\n[t]\r\nk=a\r\n", "s", "k", std::nullopt},
        ReadCase{"KeysBeforeFirstSectionIgnored", "k=a\r\n[s]\r\n", "s", "k", std::nullopt},
        ReadCase{"CommentIgnored", "[s]\r\n;k=a\r\n  ;k=b\r\n", "s", "k", std::nullopt},
        ReadCase{"LineWithoutEqualsIgnored", "[s]\r\nk\r\nk=b\r\n", "s", "k", "b"},
        ReadCase{"FirstKeyCounts", "[s]\r\nk=a\r\nK=b\r\n", "s", "k", "a"},
        ReadCase{"FirstSectionCounts", "[s]\r\nx=1\r\n[S]\r\nk=b\r\n", "s", "k", std::nullopt},
        ReadCase{"LfEndings", "[s]\nj=1\nk=a\n", "s", "k", "a"},
        ReadCase{"CrEndings", "[s]\rj=1\rk=a\r", "s", "k", "a"},
        ReadCase{"MixedEndings", "[s]\r\nj=1\rk=a\nl=2", "s", "k", "a"},
        ReadCase{"LastLineWithoutBreak", "[s]\r\nk=a", "s", "k", "a"},
        ReadCase{"ChineseNamesAndValue", "[设置]\r\n主页=起始页\r\n", "设置", "主页", "起始页"}),
    [](const auto& test) { return std::string(test.param.name); });

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, SetThenSerialize) {
  const WriteCase& c = GetParam();
  IniDocument document = IniDocument::Parse(c.before);
  document.Set(c.section, c.key, c.value);
  EXPECT_EQ(document.Serialize(), c.after);
}

// Only the line being set is rebuilt: " HoMe =x" becomes "HoMe=y", keeping the file's spelling but
// not the blanks around it, while other lines keep theirs. Line ends all become CR LF, and a last
// line without a break gets one. A new key goes right after the section's last key, before the
// blank line that separates the next section. A new section is set off by a blank line unless the
// text was empty. Breaks are dropped from a value because they would otherwise start lines of
// their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    ::testing::Values(
        WriteCase{"ReplaceKeepsOtherLinesExactly",
                  "; note \r\n[s]\r\n  a = 1 \r\n junk line\r\nk = \"old\"\r\n\r\nz=2\r\n", "s",
                  "k", "new", "; note \r\n[s]\r\n  a = 1 \r\n junk line\r\nk=new\r\n\r\nz=2\r\n"},
        WriteCase{"ReplaceKeepsKeySpelling", "[Main]\r\n HoMe =x\r\n", "MAIN", "home", "y",
                  "[Main]\r\nHoMe=y\r\n"},
        WriteCase{"OutputUsesCrLf", "[s]\nk=1\rj=2", "s", "j", "3", "[s]\r\nk=1\r\nj=3\r\n"},
        WriteCase{"NewKeyAfterLastKeyOfSection", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "A", "z", "3",
                  "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        WriteCase{"NewKeyInSectionWithoutKeys", "[a]\r\n[b]\r\ny=2\r\n", "a", "z", "3",
                  "[a]\r\nz=3\r\n[b]\r\ny=2\r\n"},
        WriteCase{"NewKeyInLastSection", "[a]\r\nx=1\r\n", "a", "z", "3", "[a]\r\nx=1\r\nz=3\r\n"},
        WriteCase{"NewSectionAtEnd", "[a]\r\nx=1\r\n", "b", "y", "2",
                  "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
        WriteCase{"NewSectionInEmptyText", "", "b", "y", "2", "[b]\r\ny=2\r\n"},
        WriteCase{"KeyBeforeFirstSectionIsNotReused", "y=1\r\n", "b", "y", "2",
                  "y=1\r\n\r\n[b]\r\ny=2\r\n"},
        WriteCase{"FirstOfRepeatedSection", "[a]\r\nx=1\r\n[a]\r\nz=1\r\n", "a", "z", "2",
                  "[a]\r\nx=1\r\nz=2\r\n[a]\r\nz=1\r\n"},
        WriteCase{"LineBreaksRemovedFromValue", "[a]\r\nx=1\r\n", "a", "x", "p\r\nq\rr\ns",
                  "[a]\r\nx=pqrs\r\n"},
        WriteCase{"LineBreaksCannotAddASection", "", "a", "x", "1\r\n[b]\r\ny=2",
                  "[a]\r\nx=1[b]y=2\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// The length limit applies when a text is parsed, not when it is serialized, so a long value
// reaches the output undamaged even though a later reader gets just its beginning.
TEST(IniDocumentTest, LongValueIsWrittenWholeAndReadCut) {
  const std::string ascii(3000, 'v');
  // 700 three-byte characters: the cut must not split one.
  std::string chinese;
  for (int i = 0; i < 700; ++i) chinese += "页";

  IniDocument document;
  document.Set("s", "ascii", ascii);
  document.Set("s", "chinese", chinese);
  // The boundary case: a value of exactly the limit must come back uncut.
  document.Set("s", "exact", std::string(kIniMaxValueLength, 'e'));
  const std::string text = document.Serialize();
  // Searching for the key, the value and the line break together proves that nothing was cut from
  // the end.
  EXPECT_NE(text.find("ascii=" + ascii + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("chinese=" + chinese + "\r\n"), std::string::npos);

  IniDocument reread = IniDocument::Parse(text);
  EXPECT_EQ(reread.Get("s", "ascii"), ascii.substr(0, kIniMaxValueLength));
  // 682 characters take 2046 bytes; the 683rd would end at byte 2049 and no longer fits whole, so
  // it is left out entirely.
  EXPECT_EQ(reread.Get("s", "chinese"), chinese.substr(0, 682 * 3));
  EXPECT_EQ(reread.Get("s", "exact"), std::string(kIniMaxValueLength, 'e'));
}

// Three spellings of one section name must land in one section. The third call replaces the first
// value instead of adding a line, and the output keeps the spellings of the calls that created the
// section and the key.
TEST(IniDocumentTest, SetValuesReadBack) {
  IniDocument document = IniDocument::Parse("[Other]\r\nk=0\r\n");
  document.Set("Main", "Home", "https://例子.中国/");
  document.Set("main", "Zoom", "100");
  document.Set("MAIN", "home", "about:blank");
  EXPECT_EQ(document.Get("Main", "Home"), "about:blank");
  EXPECT_EQ(document.Get("Main", "Zoom"), "100");
  EXPECT_EQ(document.Get("Other", "k"), "0");
  EXPECT_EQ(document.Serialize(),
            "[Other]\r\nk=0\r\n\r\n[Main]\r\nHome=about:blank\r\nZoom=100\r\n");
}

class SettingsFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Initialized from dir_, so it must stay declared after it: members are initialized in order of
  // declaration.
  std::string path_ = dir_.File("Varnelo.ini");
};

TEST_F(SettingsFileTest, MissingFileGivesDefaults) {
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadString("Main", "Home", "about:blank"), "about:blank");
  EXPECT_EQ(settings.ReadInteger("Main", "Zoom", 100), 100);
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// The default is -1 so that a fallback can't be mistaken for the parsed -3. Blanks and quotes are
// removed first and $ marks hexadecimal, so $1F gives 31. Trailing letters, an empty value and a
// number beyond 32 bits give the default, just as a missing key does.
TEST_F(SettingsFileTest, ReadsIntegersWithTheSettingsRule) {
  WriteBytes(path_,
             "[Main]\r\nA=  12  \r\nB=$1F\r\nC=12px\r\nD=\r\nE=\"-3\"\r\n"
             "F=99999999999\r\n");
  SettingsFile settings(path_);
  struct Case {
    const char* key;
    int32_t expected;
  };
  for (const Case& c : {Case{"A", 12}, Case{"B", 31}, Case{"C", -1}, Case{"D", -1}, Case{"E", -3},
                        Case{"F", -1}, Case{"Missing", -1}}) {
    EXPECT_EQ(settings.ReadInteger("main", c.key, -1), c.expected) << c.key;
  }
}

TEST_F(SettingsFileTest, ReadsGb18030FileAndRewritesItAsUtf8) {
  WriteBytes(path_, Gb18030("[设置]\r\n主页=起始页\r\n"));
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadString("设置", "主页", ""), "起始页");

  settings.WriteString("设置", "缩放", "100");
  // The expected bytes are UTF-8, so this fails if the old lines keep their GB18030 bytes next to
  // the new one.
  EXPECT_EQ(ReadBytes(path_), "[设置]\r\n主页=起始页\r\n缩放=100\r\n");
}

TEST_F(SettingsFileTest, WriteCreatesAndUpdatesFile) {
  SettingsFile settings(path_);
  settings.WriteString("Main", "Home", "a");
  settings.WriteString("Main", "Zoom", "100");
  settings.WriteString("main", "HOME", "b");
  EXPECT_EQ(ReadBytes(path_), "[Main]\r\nHome=b\r\nZoom=100\r\n");
  EXPECT_EQ(settings.ReadString("Main", "Home", ""), "b");
  // The settings file must be the only entry: a helper file left behind by a write would show up
  // here.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Varnelo.ini"});
}

TEST_F(SettingsFileTest, SymlinkedFileIsReadAndUpdatedWhereItLives) {
  TempDir elsewhere;
  const std::string real = elsewhere.File("settings.ini");
  WriteBytes(real, "[FirstPage]\r\nFirstPage=http://例子.测试/\r\n");
  ASSERT_EQ(symlink(real.c_str(), path_.c_str()), 0);
  SettingsFile settings(path_);
  settings.WriteString("ScreenWidth", "Default", "2");
  // Replacing the path itself would turn the link into a regular file and leave the real file
  // stale, so both the link and the target's bytes are checked.
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(ReadBytes(real),
            "[FirstPage]\r\nFirstPage=http://例子.测试/\r\n\r\n[ScreenWidth]\r\nDefault=2\r\n");
  EXPECT_EQ(settings.ReadString("FirstPage", "FirstPage", ""), "http://例子.测试/");
}

// A FIFO or a device in the settings file's place reads as no settings at
// once and is never replaced.
TEST_F(SettingsFileTest, SpecialFileGivesDefaultsAndIsNotReplaced) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadString("FirstPage", "FirstPage", "about:blank"), "about:blank");
  // The write has to fail with an exception; the checks below then show that the FIFO is still in
  // place and nothing was left beside it.
  EXPECT_THROW(settings.WriteString("ScreenWidth", "Default", "2"), Error);
  EXPECT_EQ(std::filesystem::status(path_).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Varnelo.ini"});
}

// A stray byte in one line leaves the Chinese start page readable.
TEST_F(SettingsFileTest, StrayByteInOneLineLeavesTheOthersReadable) {
  // The byte E9 followed by a line break is not valid UTF-8, while the address below is. Choosing
  // one encoding for the whole file because of that byte would garble the address. The second read
  // checks that rewriting the file does not damage it either.
  WriteBytes(path_, "; caf\xE9\r\n[FirstPage]\r\nFirstPage=http://例子.测试/页面\r\n");
  SettingsFile settings(path_);
  EXPECT_EQ(settings.ReadString("FirstPage", "FirstPage", ""), "http://例子.测试/页面");
  settings.WriteString("ScreenWidth", "Default", "1");
  EXPECT_EQ(settings.ReadString("FirstPage", "FirstPage", ""), "http://例子.测试/页面");
}

TEST_F(SettingsFileTest, WriteFailureGivesExactMessageAndCreatesNothing) {
  WriteBytes(dir_.File("file"), "x");
  // Two ways for the parent directory to be unusable: it does not exist, or a regular file has its
  // name.
  for (const std::string& path :
       {dir_.File("missing/Varnelo.ini"), dir_.File("file/Varnelo.ini")}) {
    SettingsFile settings(path);
    try {
      settings.WriteString("Main", "Home", "a");
      // ADD_FAILURE does not end the test, so the second path is still tried.
      ADD_FAILURE() << "no exception for " << path;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
  }
  // The missing directory must not have been created on the way to the failure.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"file"});
}

}  // namespace
}  // namespace orvantis
