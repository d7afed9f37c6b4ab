#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// The text of the general error report: the failure's text with a full stop
// added when the first byte of its last character is above the full stop's
// code (46), as the toolkit's report has always done.
std::string ErrorReportText(std::string_view failure_text);

}  // namespace orvantis
