#pragma once

// The cookies a run hands to the engine before its first page. No toolkit.

#include <vector>

#include "base/cookie_file.h"
#include "command/capture/cli_options.h"
#include "command/capture/cli_plan.h"

namespace orvantis {

// Those of --cookies, then each --cookie for the host of every picture's
// address (for that host alone, path /, ending with the session). Throws
// UsageError when the cookie file cannot be read or is no cookie file.
std::vector<Cookie> CookiesForRun(const CaptureOptions& options,
                                  const std::vector<PlannedPicture>& pictures);

}  // namespace orvantis
