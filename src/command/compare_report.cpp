/*
 * Compares two picture files and describes the result as JSON members. CompareFiles fills a
 * ComparisonOutcome, catching Error and std::bad_alloc on the way, and AddComparisonMembers writes
 * that outcome into an object the caller has opened and must close itself. The two meet in the
 * status: it tells whether the sizes come from a full comparison, from the one picture present or
 * from nowhere.
 */
#include "command/compare_report.h"

#include <new>

#include "base/error.h"
#include "base/glib_string.h"
#include "base/texts.h"
#include "command/report_json.h"
#include "picture/image_reader.h"

namespace orvantis {

namespace {

// Closes the object it opens, so the builder is back in the enclosing object for the next member.
void AddRect(JsonBuilder* builder, const char* name, const PixelRect& rect) {
  json_builder_set_member_name(builder, name);
  json_builder_begin_object(builder);
  for (const auto& [member, value] :
       {std::pair{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}}) {
    json_builder_set_member_name(builder, member);
    json_builder_add_int_value(builder, value);
  }
  json_builder_end_object(builder);
}

}  // namespace

ComparisonOutcome CompareFiles(const std::string& before, const std::string& after,
                               const CompareSettings& settings) {
  ComparisonOutcome outcome;
  try {
    if (before.empty() || after.empty()) {
      outcome.status = before.empty() ? "added" : "removed";
      const std::unique_ptr<ImageReader> reader = OpenImageReader(before.empty() ? after : before);
      // The comparison stays unset here, so these two numbers are the only measurements a
      // one-sided outcome has.
      outcome.only_width = reader->width();
      outcome.only_height = reader->height();
    } else {
      outcome.comparison = ComparePictures(before, after, settings);
      outcome.status = outcome.comparison->same() ? "same" : "changed";
      // Pictures that are the same name no files, whatever paths the settings held.
      if (!outcome.comparison->same()) {
        outcome.diff = settings.diff_path;
        outcome.side_by_side = settings.side_by_side_path;
      }
    }
  } catch (const Error& error) {
    // Starts over from an empty outcome, since the status may already say "added" when opening the
    // file throws. Just the status and the error are filled in afterwards.
    outcome = {};
    outcome.status = "failed";
    outcome.error = error.what();
  } catch (const std::bad_alloc&) {
    outcome = {};
    outcome.status = "failed";
    outcome.error = texts::kOutOfMemory;
  }
  return outcome;
}

void AddComparisonMembers(JsonBuilder* builder, const ComparisonOutcome& outcome) {
  const auto text = [builder](const char* name, const std::string& value) {
    AddTextOrNullMember(builder, name, value);
  };
  const auto number = [builder](const char* name, std::optional<int64_t> value) {
    AddNumberMember(builder, name, value);
  };
  text("status", outcome.status);
  const PictureComparison* comparison = outcome.comparison ? &*outcome.comparison : nullptr;
  // For an "added" picture of 640 x 480 the after members give 640 and 480 and the before members
  // null. A failed outcome has neither a comparison nor a matching side, so it gives null four
  // times.
  const auto size = [&](bool before, bool width) -> std::optional<int64_t> {
    if (comparison) {
      return before ? (width ? comparison->before_width : comparison->before_height)
                    : (width ? comparison->after_width : comparison->after_height);
    }
    const bool this_side = before ? outcome.status == "removed" : outcome.status == "added";
    if (this_side && outcome.only_width > 0) {
      return width ? outcome.only_width : outcome.only_height;
    }
    return std::nullopt;
  };
  number("before_width", size(true, true));
  number("before_height", size(true, false));
  number("after_width", size(false, true));
  number("after_height", size(false, false));
  json_builder_set_member_name(builder, "width_changed");
  if (comparison) {
    json_builder_add_boolean_value(builder, comparison->width_changed());
  } else {
    json_builder_add_null_value(builder);
  }
  // The explicit optional gives both branches of the conditional one type; a plain number and
  // std::nullopt have none in common.
  number("changed_pixels",
         comparison ? std::optional<int64_t>(comparison->changed_pixels) : std::nullopt);
  // Decided by the flag and not by the counts, so a count of 0 is still written when masks were in
  // play.
  if (comparison && comparison->masked) {
    // Only where masks were in play, so that a line without them stays as
    // it always was.
    json_builder_set_member_name(builder, "ignored");
    json_builder_begin_object(builder);
    // The helper writes into whichever object is open, which is now "ignored".
    number("masked", int64_t(comparison->masked_pixels));
    number("antialiasing", int64_t(comparison->antialiasing_pixels));
    json_builder_end_object(builder);
  }
  json_builder_set_member_name(builder, "regions");
  json_builder_begin_array(builder);
  // Without a comparison the array is written empty rather than as null.
  if (comparison) {
    for (const PictureRegion& region : comparison->regions) {
      json_builder_begin_object(builder);
      json_builder_set_member_name(builder, "kind");
      json_builder_add_string_value(builder, RegionKindName(region.kind));
      AddRect(builder, "before", region.before);
      AddRect(builder, "after", region.after);
      json_builder_end_object(builder);
    }
  }
  json_builder_end_array(builder);
  // The last three are empty strings when there is nothing to name, which become null.
  text("diff", outcome.diff);
  text("side_by_side", outcome.side_by_side);
  text("error", outcome.error);
}

}  // namespace orvantis
