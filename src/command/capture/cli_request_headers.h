#pragma once

// The values of --header read into request headers, and checked. A
// header's value is a secret: it may come from a file or an environment
// variable to stay out of the process list, and no refusal shows it, only
// where it came from. No toolkit.

#include <string>
#include <vector>

#include "base/request_rules.h"
#include "command/cli_usage_error.h"

namespace orvantis {

// One "Name: value" line and where it came from (a text of the messages).
struct HeaderLine {
  std::string text;
  std::string source;
};

// The header lines one --header value stands for, the `position`-th (from
// 1): "@FILE" the lines of FILE (blank lines skipped), "@env:NAME" the value
// of the variable NAME, anything else itself. Throws UsageError for a file
// that cannot be read or holds none, or a variable that is not set.
std::vector<HeaderLine> HeaderLinesOf(const std::string& value, int position);

// "Name: value" as a header: the name a token (letters, digits and
// !#$%&'*+-.^_`|~), blanks around the value dropped; no control
// characters anywhere, UTF-8 only. Throws UsageError naming `source`, never
// the text.
RequestHeader ParseHeaderLine(const HeaderLine& line);

// Every --header value read and checked, in order.
std::vector<RequestHeader> ReadRequestHeaders(const std::vector<std::string>& values);

}  // namespace orvantis
