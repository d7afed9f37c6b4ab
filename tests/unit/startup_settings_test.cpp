/*
 * Checks which start page and width are taken from the settings file, and when the defaults stand
 * in. For each table row the test writes the row's text to a file in a temporary folder, reads it
 * through SettingsFile and ReadStartupChoices, and compares both choices. The width comes back as
 * an index into kWidthChoices, so a row gives the text expected at that index.
 */
#include "base/startup_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace orvantis {
namespace {

constexpr const char* kBuiltin = "file:///opt/orvantis/share/orvantis/about.html";

struct ChoiceCase {
  const char* name;
  const char* settings;  // the settings file's content; nullptr for no file
  const char* start_page;
  const char* width_choice;  // the list item the stored index selects
};

// GoogleTest finds this by argument-dependent lookup; without it a row would be printed as raw
// bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class ReadStartupChoicesTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ReadStartupChoicesTest, TakesTheStoredChoicesOrTheDefaults) {
  testing::TempDir config;
  const std::string path = config.File("Varnelo.ini");
  // A null text leaves the file uncreated, which is a different case from an empty file.
  if (GetParam().settings) testing::WriteBytes(path, GetParam().settings);

  const StartupChoices choices = ReadStartupChoices(SettingsFile(path), kBuiltin);

  EXPECT_EQ(choices.start_page, GetParam().start_page);
  // Both bounds stop the test on failure, since the lookup below would otherwise read outside the
  // list.
  ASSERT_GE(choices.width_index, 0);
  ASSERT_LT(choices.width_index, int(kWidthChoices.size()));
  EXPECT_EQ(kWidthChoices[size_t(choices.width_index)], GetParam().width_choice);
}

// Indexes count from zero and may be written in hex: 1 gives "1024", 2 gives "800" and 0x3 gives
// "640". An index out of range is not pulled to the nearest end: -1 and 99 both give the default
// "1400".
INSTANTIATE_TEST_SUITE_P(
    Table, ReadStartupChoicesTest,
    ::testing::Values(
        ChoiceCase{"NoFile", nullptr, kBuiltin, "1400"},
        // Only an index naming one of the fixed choices is restored, never
        // the custom one.
        ChoiceCase{"LastFixedChoice", "[ScreenWidth]\r\nDefault=6\r\n", kBuiltin, "2560"},
        ChoiceCase{"HexIndex", "[ScreenWidth]\r\nDefault=0x3\r\n", kBuiltin, "640"},
        ChoiceCase{"SecondChoice", "[ScreenWidth]\r\nDefault=1\r\n", kBuiltin, "1024"},
        ChoiceCase{"CustomChoice", "[ScreenWidth]\r\nDefault=7\r\n", kBuiltin, "1400"},
        ChoiceCase{"Negative", "[ScreenWidth]\r\nDefault=-1\r\n", kBuiltin, "1400"},
        ChoiceCase{"BeyondTheList", "[ScreenWidth]\r\nDefault=99\r\n", kBuiltin, "1400"},
        ChoiceCase{"NotANumber", "[ScreenWidth]\r\nDefault=junk\r\n", kBuiltin, "1400"},
        ChoiceCase{"StoredFirstPage", "[FirstPage]\r\nFirstPage=http://a.example/\r\n",
                   "http://a.example/", "1400"},
        ChoiceCase{"BlankFirstPage", "[FirstPage]\r\nFirstPage=   \r\n", kBuiltin, "1400"},
        ChoiceCase{"QuotedBlanksAsFirstPage", "[FirstPage]\r\nFirstPage=\"  \"\r\n", kBuiltin,
                   "1400"},
        // Emptiness is judged on the trimmed text; the page is kept as stored.
        ChoiceCase{"QuotedFirstPageWithBlanks", "[FirstPage]\r\nFirstPage=\" /tmp/a b.html\"\r\n",
                   " /tmp/a b.html", "1400"},
        ChoiceCase{"Both", "[FirstPage]\r\nFirstPage=x\r\n[ScreenWidth]\r\nDefault=2\r\n", "x",
                   "800"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvantis
