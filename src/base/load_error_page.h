#pragma once

#include <string>

namespace orvantis {

// The program's own page for a page that could not be loaded: the title
// texts::kLoadErrorTitle, the address, the reason, a link that loads the
// address again, and `detail` (the engine's own words, for the technically
// minded) when not empty. Every given text is shown as text, never as markup.
std::string LoadErrorPage(const std::string& address, const std::string& reason,
                          const std::string& detail);

}  // namespace orvantis
