/*
 * Fills named placeholders in one pass from left to right, so braces inside an inserted value are
 * not expanded again.
 */
#include "base/text_format.h"

namespace orvantis {

std::string FormatText(std::string_view pattern, std::initializer_list<TextArgument> arguments) {
  std::string text;
  text.reserve(pattern.size());
  size_t at = 0;
  while (at < pattern.size()) {
    const char c = pattern[at];
    // Doubled braces are tested before placeholders, so {{n}} comes out as {n} and looks up no
    // argument.
    if ((c == '{' || c == '}') && at + 1 < pattern.size() && pattern[at + 1] == c) {
      text += c;
      at += 2;
      continue;
    }
    // A brace that opens no complete placeholder is copied alone: in {a{b} only {b} is looked up.
    const size_t close = c == '{' ? pattern.find_first_of("{}", at + 1) : std::string_view::npos;
    if (close == std::string_view::npos || pattern[close] != '}') {
      text += c;
      ++at;
      continue;
    }
    const std::string_view name = pattern.substr(at + 1, close - at - 1);
    const TextArgument* found = nullptr;
    for (const TextArgument& argument : arguments) {
      if (argument.name == name) found = &argument;
    }
    if (found) {
      text += found->value;
    } else {
      text += pattern.substr(at, close - at + 1);
    }
    at = close + 1;
  }
  return text;
}

}  // namespace orvantis
