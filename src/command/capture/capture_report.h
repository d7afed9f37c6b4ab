#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/compare_report.h"
#include "picture/picture_masks.h"

namespace orvantis {

// Where one picture's time went, in microseconds of the monotonic clock (the
// line shows whole milliseconds). All but display_start_us are parts of the
// picture's own time and never overlap, so they add up to at most it.
struct PictureTimings {
  // Before the run's first picture: the private display, the toolkit on it
  // and the first view made. 0 for every later picture.
  int64_t display_start_us = 0;
  // Sizing the view for the width (0 when the page loaded in advance).
  int64_t view_size_us = 0;
  // From the load being asked for to the engine starting it, which includes
  // starting a web process for a view that has none; only the part within
  // this picture's time.
  int64_t web_process_start_us = 0;
  // From there to the page loaded; only the part within this picture's time.
  int64_t load_us = 0;
  // From the page loaded to the first tile: --wait, --wait-for, --hide,
  // --javascript, starting the next picture's load, the capture's
  // preparation (measuring, an inner scroll area, the settle pass when the
  // page needs one, the page held still).
  int64_t settle_us = 0;
  // Scrolling and drawing the tiles (encoding overlaps them on its thread).
  int64_t tiles_us = 0;
  // After the last tile: the last bands encoded, the file written and put in
  // place, the picture copied to standard output when it goes there.
  int64_t write_us = 0;
};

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
  std::string error;                      // empty unless failed
  std::optional<PictureTimings> timings;  // with --timings
  // With --compare-with: the picture it was compared with, and the outcome.
  std::string compared_with;
  std::optional<ComparisonOutcome> compare;
  // With --block: the page's requests that were not made.
  std::optional<int> blocked_requests;
  // With --mask: the masks recorded in the picture, in its pixels.
  std::optional<std::vector<PictureMask>> masks;
};

inline constexpr const char* kStatusOk = "ok";
inline constexpr const char* kStatusFailed = "failed";
inline constexpr const char* kStatusSkipped = "skipped";
// Stopped by a signal; the run ends with it.
inline constexpr const char* kStatusCancelled = "cancelled";

// One line of JSON (no line end): an object with the members address, url,
// width, file, status, picture_width, picture_height (null when unknown),
// milliseconds and error (null unless failed), with --block once the
// picture is made blocked_requests (the page's requests not made), then
// timings when given: an
// object of display_start_ms, view_size_ms, web_process_start_ms, load_ms,
// settle_ms, tiles_ms and write_ms, each rounded down; and when it was
// compared, "compare": an object with "with" (the earlier picture) and the
// members of AddComparisonMembers; with masks, "masks": an array of objects
// of x, y, width and height. Any text is escaped by the
// JSON library, so each report stays on one line; bytes of a text that are
// not UTF-8 become U+FFFD, so the line is valid JSON whatever the input.
std::string ReportLine(const PictureReport& report);

}  // namespace orvantis
