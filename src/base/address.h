#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// What the engine is asked to load for an address the user gave (typed in
// the address field or stored as the start page). The engine refuses
// addresses without a scheme, so:
// - blanks and control characters around the text are dropped;
// - a text with a scheme ("http:", "file:", "about:", ...) stays as it is;
// - an absolute path of an existing local file or folder becomes its file
//   address;
// - anything else, "host:port/..." included, gets "http://" in front.
std::string AddressToLoad(std::string_view typed);

}  // namespace orvantis
