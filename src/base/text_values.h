#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvantis {

// The text with its leading and trailing characters of codes 0 to 32 removed.
std::string Trimmed(std::string_view text);

// The text read as a signed 32-bit whole number: leading spaces, then an
// optional sign, then decimal digits, or hexadecimal digits after one of the
// prefixes "$", "x", "X", "0x", "0X". Anything else (trailing characters,
// an empty text, a value outside the signed 32-bit range) gives nullopt.
std::optional<int32_t> IntegerValue(std::string_view text);

// IntegerValue, or `fallback` where the text is not a valid integer value;
// the settings file's rule for integer entries.
int32_t IntegerValueOr(std::string_view text, int32_t fallback);

// "'%s' is not a valid integer value" with the text in place of %s.
std::string NotAnIntegerMessage(std::string_view text);

}  // namespace orvantis
