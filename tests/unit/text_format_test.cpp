#include "base/text_format.h"

#include <gtest/gtest.h>

#include "base/texts.h"

namespace orvantis {
namespace {

struct FormatCase {
  const char* name;
  const char* pattern;
  const char* expected;
};

class FormatTextTest : public testing::TestWithParam<FormatCase> {};

// Two arguments, "a" and "width", whatever the pattern asks for.
TEST_P(FormatTextTest, FillsPlaceholders) {
  const FormatCase& test = GetParam();
  EXPECT_EQ(FormatText(test.pattern, {{"a", "1"}, {"width", "{a}"}}), test.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatTextTest,
    testing::Values(FormatCase{"InOrder", "{a} 到 {width}", "1 到 {a}"},
                    FormatCase{"ReversedAndRepeated", "{width}{a}{a}", "{a}11"},
                    // A value is not read again as a pattern (the {a} above stays).
                    FormatCase{"MissingArgumentStays", "{a}，{height}", "1，{height}"},
                    FormatCase{"DoubledBracesAreLiteral", "{{a}} {{{a}}}", "{a} {1}"},
                    FormatCase{"LoneBracesAreLiteral", "} {a {", "} {a {"},
                    FormatCase{"NestedOpenIsLiteral", "{x{a}", "{x1"}, FormatCase{"Empty", "", ""},
                    FormatCase{"EmptyName", "{}", "{}"}),
    [](const auto& test) { return std::string(test.param.name); });

// The whole messages give the words their old fragments gave.
TEST(FormatTextTest, WholeMessagesReadAsBefore) {
  EXPECT_EQ(
      FormatText(texts::kCliBadNumber,
                 {{"option", "--width"}, {"value", "x"}, {"minimum", "20"}, {"maximum", "9"}}),
      "选项 --width 的值无效：\"x\"，应为 20 到 9 之间的整数");
  EXPECT_EQ(FormatText(texts::kCliSameFileNameWidths, {{"file", "a.png"}, {"template", "a.{ext}"}}),
            "不同的图片会得到同一个文件名 \"a.png\"，请在模板中加入 {width}：a.{ext}");
  EXPECT_EQ(
      FormatText(
          texts::kMeasureFailed,
          {{"page_width", "0"}, {"page_height", "10"}, {"view_width", "3"}, {"view_height", "4"}}),
      "无法测量页面大小（页面 0×10，可见区域 3×4），无法截取页面");
}

}  // namespace
}  // namespace orvantis
