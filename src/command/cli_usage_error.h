#pragma once

// The command's refusal of its command line, at the bottom of its options,
// names and plan so that each of them can throw it.

#include "base/error.h"

namespace orvantis {

// A command line the command cannot run (exit status 2). The text is the
// finished message.
class UsageError : public Error {
 public:
  using Error::Error;
};

}  // namespace orvantis
