#pragma once

// The members that tell a comparison's outcome in JSON, shared by the
// compare command's lines and the capture command's "compare" member.

#include <json-glib/json-glib.h>

#include <optional>
#include <string>

#include "compare/picture_compare.h"

namespace orvantis {

// What became of one comparison.
struct ComparisonOutcome {
  std::string status;  // same, changed, added, removed, failed
  std::optional<PictureComparison> comparison;
  // The size of the one picture of a pair on one side only.
  int only_width = 0;
  int only_height = 0;
  std::string diff;
  std::string side_by_side;
  std::string error;
};

// Compares the pictures at `before` and `after`, either of which may be
// empty for a picture on one side only (whose size is then read). Never
// throws: a failure is the outcome's status "failed" and its error.
ComparisonOutcome CompareFiles(const std::string& before, const std::string& after,
                               const CompareSettings& settings);

// Adds to the open object of `builder` the members status, before_width,
// before_height, after_width, after_height (null when unknown),
// width_changed, changed_pixels, where masks were in play "ignored" (an
// object of the pixels left out as "masked" and as "antialiasing"), regions (each with kind and its
// rectangles before and after), diff, side_by_side and error (null when there is none).
void AddComparisonMembers(JsonBuilder* builder, const ComparisonOutcome& outcome);

}  // namespace orvantis
