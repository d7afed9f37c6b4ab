/*
 * Checks how text is read as a 32-bit integer, how text is trimmed and how the message for a
 * non-integer is worded. One table drives both integer functions, so the optional result and the
 * result with a default must agree on each text. Inputs that contain a NUL are passed with an
 * explicit length.
 */
#include "base/text_values.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvantis {
namespace {

struct IntegerCase {
  const char* text;
  // Empty means the text is refused, whether it is malformed or out of range; the two are not told
  // apart.
  std::optional<int32_t> expected;
};

class IntegerValueTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerValueTest, ReadsText) {
  const IntegerCase& c = GetParam();
  EXPECT_EQ(IntegerValue(c.text), c.expected) << "text: '" << c.text << "'";
  // A settings entry that is not a number falls back to the default.
  EXPECT_EQ(IntegerValueOr(c.text, -77), c.expected.value_or(-77));
}

// Spaces are accepted only in front, and a sign must come before the hexadecimal prefix: "-$10"
// gives -16, "$-1" is refused. The range applies to the signed value, so "-0x80000000" is
// INT32_MIN while "$80000000" is refused instead of wrapping to a negative number.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerValueTest,
    ::testing::Values(
        IntegerCase{"0", 0}, IntegerCase{"42", 42}, IntegerCase{"007", 7}, IntegerCase{"+42", 42},
        IntegerCase{"-42", -42}, IntegerCase{"   15", 15}, IntegerCase{"  -15", -15},
        IntegerCase{"$10", 16}, IntegerCase{"$fF", 255}, IntegerCase{"x1a", 26},
        IntegerCase{"X1A", 26}, IntegerCase{"0x1a", 26}, IntegerCase{"0X1A", 26},
        IntegerCase{"-$10", -16}, IntegerCase{"+0x10", 16},
        IntegerCase{" -0x7FFFFFFF", -2147483647}, IntegerCase{"2147483647", 2147483647},
        IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"-0x80000000", INT32_MIN},
        IntegerCase{"$7FFFFFFF", 2147483647}, IntegerCase{"2147483648", std::nullopt},
        IntegerCase{"-2147483649", std::nullopt}, IntegerCase{"$80000000", std::nullopt},
        IntegerCase{"-0x80000001", std::nullopt}, IntegerCase{"99999999999999999999", std::nullopt},
        IntegerCase{"", std::nullopt}, IntegerCase{"   ", std::nullopt},
        IntegerCase{"-", std::nullopt}, IntegerCase{"+", std::nullopt},
        IntegerCase{"$", std::nullopt}, IntegerCase{"0x", std::nullopt},
        IntegerCase{"-x", std::nullopt}, IntegerCase{"abc", std::nullopt},
        IntegerCase{"12a", std::nullopt}, IntegerCase{"1 2", std::nullopt},
        IntegerCase{"12 ", std::nullopt}, IntegerCase{"\t12", std::nullopt},
        IntegerCase{"- 1", std::nullopt}, IntegerCase{"+-1", std::nullopt},
        IntegerCase{"$-1", std::nullopt}, IntegerCase{"0x0x1", std::nullopt},
        IntegerCase{"1.5", std::nullopt}, IntegerCase{"１２", std::nullopt}));

TEST(IntegerValueTest, StopsNotAtEmbeddedNul) {
  // The length of 3 keeps the NUL in the view; a reader that stopped there would return 12.
  EXPECT_EQ(IntegerValue(std::string_view("12\0", 3)), std::nullopt);
}

TEST(TrimmedTest, RemovesControlCharactersAndSpacesAtBothEnds) {
  // The text starts with a NUL, so without the length of 10 the view would be empty.
  EXPECT_EQ(Trimmed(std::string_view("\0\t a b \r\n\x1f", 10)), "a b");
  EXPECT_EQ(Trimmed(" \t\r\n"), "");
  EXPECT_EQ(Trimmed("起始页 "), "起始页");
  // Code 127 and UTF-8 lead bytes are above 32 and stay.
  EXPECT_EQ(Trimmed("\x7f"
                    "x\xc2\xa0"),
            "\x7f"
            "x\xc2\xa0");
}

TEST(NotAnIntegerMessageTest, QuotesTheText) {
  EXPECT_EQ(NotAnIntegerMessage("12a"), "'12a' is not a valid integer value");
}

}  // namespace
}  // namespace orvantis
