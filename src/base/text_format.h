#pragma once

// Messages are written whole in texts.h with named placeholders, so the
// word order lives in the text, not in the code that fills it in:
//   FormatText(texts::kPageLoadTimedOut, {{"ms", std::to_string(ms)}})

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvantis {

struct TextArgument {
  std::string_view name;
  std::string value;
};

// `pattern` with every {name} replaced by the value of the argument of that
// name; "{{" and "}}" stand for one brace. A placeholder without an
// argument stays as written, so a slip shows in the message instead of
// losing it.
std::string FormatText(std::string_view pattern, std::initializer_list<TextArgument> arguments);

}  // namespace orvantis
