/*
 * Trims text and reads it as a signed 32-bit integer, with a fallback or a message for text that
 * is no integer. IntegerValue consumes spaces, sign and prefix in that order, then requires a
 * digit of the chosen base at each remaining position.
 */
#include "base/text_values.h"

#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// One past the largest magnitude a signed 32-bit value can hold (the
// magnitude of its minimum). Accumulation stops growing beyond it so that
// long digit strings cannot overflow the accumulator.
constexpr int64_t kMagnitudeLimit = int64_t{1} << 31;

// Letters count only where the base allows them: 'a' is 10 in base 16 but -1 in base 10.
int DigitValue(char c, int base) {
  int value;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else {
    return -1;
  }
  return value < base ? value : -1;
}

}  // namespace

// The unsigned cast keeps UTF-8 bytes from 0x80 up from comparing as negative and being trimmed.
std::string Trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(begin, end - begin));
}

std::optional<int32_t> IntegerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  int base = 10;
  std::string_view rest = text.substr(i);
  // The sign comes before the prefix, so -$10 reads as -16.
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    i += 2;
  } else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    base = 16;
    i += 1;
  }

  if (i == text.size()) return std::nullopt;  // No digits at all.

  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return std::nullopt;
    // Past the limit the value is frozen but the loop goes on, so later characters are still
    // checked; the largest result, about 16 times the limit, fits in 64 bits.
    if (magnitude <= kMagnitudeLimit) magnitude = magnitude * base + digit;
  }

  if (negative) {
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (magnitude > kMagnitudeLimit) return std::nullopt;
    return static_cast<int32_t>(-magnitude);
  }
  if (magnitude >= kMagnitudeLimit) return std::nullopt;
  return static_cast<int32_t>(magnitude);
}

int32_t IntegerValueOr(std::string_view text, int32_t fallback) {
  return IntegerValue(text).value_or(fallback);
}

std::string NotAnIntegerMessage(std::string_view text) {
  return FormatText(texts::kNotAnInteger, {{"value", std::string(text)}});
}

}  // namespace orvantis
