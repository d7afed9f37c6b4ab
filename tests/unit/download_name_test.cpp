/*
 * Checks SafeDownloadName, which turns a suggested file name into a usable one, against a table of
 * suggestions and exact results. Each row runs as its own parameterised test and compares the
 * whole string, so one extra or lost byte fails.
 */
#include "base/download_name.h"

#include <gtest/gtest.h>

#include <string>

namespace orvantis {
namespace {

struct NameCase {
  // Becomes the end of the test's name, so it must be unique and hold no blanks or punctuation.
  const char* name;
  std::string suggested;
  std::string safe;
};

class SafeDownloadNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeDownloadNameTest, MakesTheSuggestionSafe) {
  EXPECT_EQ(SafeDownloadName(GetParam().suggested), GetParam().safe);
}

const std::string kLongStem(300, 'a');

// The control character literal is split after \x7F because the e that follows would be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeDownloadNameTest,
    ::testing::Values(
        NameCase{"Plain", "report.pdf", "report.pdf"},
        NameCase{"Chinese", "报告 2024.txt", "报告 2024.txt"},
        NameCase{"PathPartsGo", "../../.config/autostart/evil.desktop", "evil.desktop"},
        NameCase{"BackslashPathPartsGo", "..\\..\\keep.txt", "keep.txt"},
        NameCase{"NoHiddenFile", ".bashrc", "bashrc"},
        NameCase{"DotsAndBlanksAtTheEnds", " ..name.txt. ", "name.txt"},
        NameCase{"ControlCharactersGo",
                 "a\nb\rc\td\x7F"
                 "e.txt",
                 "abcde.txt"},
        NameCase{"BrokenUtf8Replaced", "caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
        NameCase{"EmptyGetsAName", "", "下载的文件"},
        NameCase{"OnlyDotsGetsAName", "..", "下载的文件"},
        NameCase{"OnlyAFolderGetsAName", "folder/", "下载的文件"},
        NameCase{"LongNameKeepsItsExtension", kLongStem + ".tar.gz", std::string(197, 'a') + ".gz"},
        NameCase{"LongChineseCutBetweenCharacters",
                 [] {
                   std::string s;
                   for (int i = 0; i < 100; ++i) s += "页";
                   return s;
                 }(),
                 [] {
                   std::string s;
                   // Each character takes 3 bytes, so 66 make 198; a 67th would make 201, past the
                   // 200 bytes the long ASCII case fills with 197 + 3.
                   for (int i = 0; i < 66; ++i) s += "页";
                   return s;
                 }()}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvantis
