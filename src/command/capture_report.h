#pragma once

#include <optional>
#include <string>

#include "command/compare_report.h"

namespace orvantis {

// What became of one picture, as its JSON line tells it.
struct PictureReport {
  std::string address;  // as written
  std::string url;      // as loaded
  int width = 0;
  std::string file;                  // "-" for standard output
  std::string status;                // "ok", "failed", "skipped" or "cancelled"
  std::optional<int> picture_width;  // device pixels, when known
  std::optional<int> picture_height;
  int64_t milliseconds = 0;
  std::string error;  // empty unless failed
  // With --compare-with: the picture it was compared with, and the outcome.
  std::string compared_with;
  std::optional<ComparisonOutcome> compare;
};

inline constexpr const char* kStatusOk = "ok";
inline constexpr const char* kStatusFailed = "failed";
inline constexpr const char* kStatusSkipped = "skipped";
// Stopped by a signal; the run ends with it.
inline constexpr const char* kStatusCancelled = "cancelled";

// One line of JSON (no line end): an object with the members address, url,
// width, file, status, picture_width, picture_height (null when unknown),
// milliseconds and error (null unless failed), and when it was compared
// "compare": an object with "with" (the earlier picture) and the members of
// AddComparisonMembers. Any text is escaped by the
// JSON library, so each report stays on one line; bytes of a text that are
// not UTF-8 become U+FFFD, so the line is valid JSON whatever the input.
std::string ReportLine(const PictureReport& report);

}  // namespace orvantis
