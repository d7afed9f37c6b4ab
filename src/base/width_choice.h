#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvantis {

// The range of widths the width dialog accepts, in pixels.
inline constexpr int kMinimumCustomWidth = 20;
inline constexpr int kMaximumCustomWidth = 2000;

// Whether the width field takes a typed character: the digits and backspace
// (code 8). Everything else typed is discarded; pasted text is not typed.
bool WidthKeyAllowed(uint32_t character_code);

// The width the typed text asks for, or nullopt when it lies outside
// kMinimumCustomWidth..kMaximumCustomWidth. A text that is no integer at all
// throws Error(NotAnIntegerMessage(text)).
std::optional<int> CustomWidth(std::string_view typed);

}  // namespace orvantis
