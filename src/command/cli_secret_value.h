#pragma once

// The value of an option that may hold a secret (a password, a cookie's
// value), which need not be written on the command line where every user
// of the machine can read it: "@FILE" takes the whole value from the file
// (its text, one final line break dropped), "@env:NAME" from the
// environment variable NAME; anything else is the value itself. Shared by
// the commands' options that take secrets, so all of them read one form.
// No toolkit.

#include <string>

namespace orvantis {

// The value `given` for `option` ("--auth") stands for. Throws UsageError
// naming the option and the file or variable, never the value: a file that
// cannot be read (not a regular file, missing, too large), a variable that
// is not set.
std::string SecretValue(const std::string& option, const std::string& given);

// Throws UsageError naming `option` when `value` has a line break or any
// other control character, or is no UTF-8; the value is not repeated.
void CheckSecretText(const std::string& option, const std::string& value);

}  // namespace orvantis
