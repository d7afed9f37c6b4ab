#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// A file name the page suggested for a download, made safe to propose in a
// save dialog: only the last path part; control characters removed; bytes
// that are not UTF-8 replaced; no leading dots (no hidden file) and no
// blanks or dots at either end; at most kDownloadNameLength bytes, cut
// between characters and keeping a short extension. An empty result becomes
// texts::kDownloadFallbackName.
std::string SafeDownloadName(std::string_view suggested);

inline constexpr size_t kDownloadNameLength = 200;

}  // namespace orvantis
