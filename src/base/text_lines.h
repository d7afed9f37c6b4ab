#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

// The lines of a text that ends its lines with CR LF, CR or LF. The break
// after the last line adds no empty line; an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF, the last one too. A text whose first line
// starts with a UTF-8 byte-order mark gets one more mark in front, since
// reading removes the first.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace orvantis
