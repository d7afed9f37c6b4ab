/*
 * Screens single keystrokes for the width field, and separately parses and range-checks the whole
 * text, which may hold pasted characters.
 */
#include "base/width_choice.h"

#include "base/error.h"
#include "base/text_values.h"

namespace orvantis {

bool WidthKeyAllowed(uint32_t character_code) {
  constexpr uint32_t kBackspace = 8;
  return character_code == kBackspace || (character_code >= '0' && character_code <= '9');
}

std::optional<int> CustomWidth(std::string_view typed) {
  const std::optional<int32_t> width = IntegerValue(typed);
  // Must come before the range test, which dereferences width.
  if (!width) throw Error(NotAnIntegerMessage(typed));
  // Both bounds are accepted: 20 and 2000 pass, 19 and 2001 give nullopt.
  if (*width < kMinimumCustomWidth || *width > kMaximumCustomWidth) return std::nullopt;
  return *width;
}

}  // namespace orvantis
