/*
 * Checks the two stages of entering a custom width: which character codes may be typed, and what
 * the finished text yields. The text has three outcomes: a width from 20 to 2000, no value for an
 * integer outside that range, and a thrown Error for text that is no integer.
 */
#include "base/width_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/error.h"

namespace orvantis {
namespace {

TEST(WidthKeyAllowedTest, TakesDigitsAndBackspaceOnly) {
  // The loop ends below the full-width digits at 0xFF10, so they need the separate list that
  // follows.
  for (uint32_t code = 0; code < 0x3000; ++code) {
    const bool expected = code == 8 || (code >= '0' && code <= '9');
    EXPECT_EQ(WidthKeyAllowed(code), expected) << "code " << code;
  }
  // Full-width digits, Ctrl+V, Enter, DEL, Esc.
  for (uint32_t code : {0xFF10u, 0xFF19u, 22u, 13u, 127u, 27u}) {
    EXPECT_FALSE(WidthKeyAllowed(code)) << "code " << code;
  }
}

struct CustomWidthCase {
  const char* typed;
  std::optional<int> expected;
};

class CustomWidthTest : public ::testing::TestWithParam<CustomWidthCase> {};

TEST_P(CustomWidthTest, AcceptsTheRangeOnly) {
  EXPECT_EQ(CustomWidth(GetParam().typed), GetParam().expected)
      << "typed: '" << GetParam().typed << "'";
}

// Both limits are tested from each side. A leading zero does not mean octal, so "0100" is 100, and
// "$400" is 4 × 256 = 1024.
INSTANTIATE_TEST_SUITE_P(
    Table, CustomWidthTest,
    ::testing::Values(CustomWidthCase{"20", 20}, CustomWidthCase{"2000", 2000},
                      CustomWidthCase{"19", std::nullopt}, CustomWidthCase{"2001", std::nullopt},
                      CustomWidthCase{"0100", 100}, CustomWidthCase{"725", 725},
                      CustomWidthCase{"0", std::nullopt}, CustomWidthCase{"-800", std::nullopt},
                      CustomWidthCase{"2147483647", std::nullopt},
                      // Pasted text follows the integer rules: blanks before, a
                      // sign, hexadecimal.
                      CustomWidthCase{"  640", 640}, CustomWidthCase{"+640", 640},
                      CustomWidthCase{"$400", 1024}, CustomWidthCase{"0x14", 20}));

TEST(CustomWidthTest, TextThatIsNoIntegerThrowsTheIntegerMessage) {
  // "99999999999" does not fit in 32 bits and throws, whereas "2147483647" in the table fits and
  // is merely out of range.
  for (const char* typed : {"12ab", "", " ", "640 ", "1.5", "99999999999", "６４０"}) {
    try {
      CustomWidth(typed);
      // Reached only if nothing was thrown; without it, a quiet return would pass the test.
      ADD_FAILURE() << "no error for '" << typed << "'";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("'") + typed + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace orvantis
