#pragma once

#include <stdexcept>
#include <string>

namespace orvantis {

// A failure that ends the current handler. Its text is shown to the user as
// it stands by the general error report, so it must already be the finished
// message (in English for the toolkit-style file messages, Chinese otherwise).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace orvantis
