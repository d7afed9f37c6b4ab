// IntegerValue against a second, deliberately plain reading built on strtoll.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/text_values.h"
#include "fuzz_check.h"

namespace {

bool IsDigitIn(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Accepts leading spaces, one sign, one hexadecimal prefix and then digits to the very end;
// anything else gives no value.
std::optional<int32_t> Reference(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';

  int base = 10;
  // At most one prefix is taken off: "$1F" reads as 31, while "0x$1" fails at the "$".
  for (const char* prefix : {"0x", "0X", "$", "x", "X"}) {
    if (text.compare(i, std::char_traits<char>::length(prefix), prefix) == 0) {
      base = 16;
      i += std::char_traits<char>::length(prefix);
      break;
    }
  }
  const std::string digits = text.substr(std::min(i, text.size()));
  if (digits.empty()) return std::nullopt;
  // Needed because strtoll itself would skip white space, take a second sign or prefix and stop
  // quietly at the first wrong character.
  for (char c : digits) {
    if (!IsDigitIn(c, base)) return std::nullopt;
  }

  errno = 0;
  long long magnitude = std::strtoll(digits.c_str(), nullptr, base);
  if (errno == ERANGE) return std::nullopt;
  // The digits carry no sign, so the magnitude is never negative and negating it cannot overflow.
  long long value = negative ? -magnitude : magnitude;
  // Checked after the sign is applied: -2147483648 passes, 2147483648 does not.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> value = orvantis::IntegerValue(text);

  // strtoll reads up to a NUL; the reference only sees texts without one.
  if (text.find('\0') == std::string::npos) {
    FUZZ_CHECK(value == Reference(text));
  } else {
    FUZZ_CHECK(!value.has_value());
  }
  FUZZ_CHECK(orvantis::IntegerValueOr(text, 7) == value.value_or(7));

  const std::string trimmed = orvantis::Trimmed(text);
  // Trimming may only cut, so the result must occur in the text; an empty result always does.
  FUZZ_CHECK(text.find(trimmed) != std::string::npos);
  if (!trimmed.empty()) {
    FUZZ_CHECK(static_cast<unsigned char>(trimmed.front()) > 32);
    FUZZ_CHECK(static_cast<unsigned char>(trimmed.back()) > 32);
  }
  // The text must appear in the message at full length: 3 bytes give 31 + 3 = 34.
  FUZZ_CHECK(orvantis::NotAnIntegerMessage(text).size() ==
             text.size() + std::string_view("'' is not a valid integer value").size());
  return 0;
}
