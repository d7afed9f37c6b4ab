#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvantis {

// What the engine is asked to load for an address the user gave (typed in
// the address field or stored as the start page). The engine refuses
// addresses without a scheme, so:
// - CR, LF and NUL are removed wherever they are (AddressAsOneLine);
// - blanks and control characters around the text are dropped;
// - a text with a scheme ("http:", "file:", "about:", ...) stays as it is;
// - an absolute path of an existing local file or folder becomes its file
//   address;
// - anything else, "host:port/..." included, gets "http://" in front.
std::string AddressToLoad(std::string_view typed);

// The address with every CR, LF and NUL removed: a pasted address with line
// breaks in it is loaded and stored as one line.
std::string AddressAsOneLine(std::string_view address);

// Addresses longer than this many characters are shown shortened in lists.
inline constexpr size_t kListedAddressLength = 200;

// The address as a list shows it: at most kListedAddressLength characters,
// a shortened one ending in "…". Cuts only between UTF-8 characters.
std::string AddressForList(std::string_view address);

}  // namespace orvantis
