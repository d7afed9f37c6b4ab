#include "base/error_text.h"

namespace orvantis {

std::string ErrorReportText(std::string_view failure_text) {
  std::string text(failure_text);
  if (text.empty()) return text;
  // Step back over UTF-8 continuation bytes to the last character's first byte.
  size_t last = text.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
  if (static_cast<unsigned char>(text[last]) > '.') text += '.';
  return text;
}

}  // namespace orvantis
