#include "base/error_text.h"

#include <gtest/gtest.h>

namespace orvantis {
namespace {

// A full stop follows when the first byte of the last character is above
// '.' (46): letters, digits, most punctuation and every non-ASCII character.
TEST(ErrorReportText, AddsAFullStopAfterCharactersAboveTheFullStop) {
  struct Case {
    const char* failure;
    const char* report;
  };
  const Case cases[] = {
      {"", ""},
      {"Unable to write to x", "Unable to write to x."},
      {"ends with a digit 9", "ends with a digit 9."},
      {"ends with a slash /", "ends with a slash /."},
      {"question?", "question?."},
      {"already a full stop.", "already a full stop."},
      {"hyphen -", "hyphen -"},
      {"comma,", "comma,"},
      {"quote\"", "quote\""},
      {"bracket)", "bracket)"},
      {"trailing blank ", "trailing blank "},
      {"line break\n", "line break\n"},
      // Multi-byte characters: their lead byte is above 127.
      {"页面过长", "页面过长."},
      {"网页进程已终止。", "网页进程已终止。."},
      {"原因：", "原因：."},
      {"é", "é."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorReportText(c.failure), c.report) << "for \"" << c.failure << "\"";
  }
}

}  // namespace
}  // namespace orvantis
