/*
 * Turns one PictureReport into a single line of JSON. One builder runs through the whole function:
 * the fixed members go in first, then the optional ones that the report holds, and JsonLine makes
 * the line from the finished object. Each object or array that is begun must be ended before its
 * neighbour starts, because the builder adds to whichever container is open.
 */
#include "command/capture/capture_report.h"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <utility>

#include "command/report_json.h"

namespace orvantis {

std::string ReportLine(const PictureReport& report) {
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_object(builder);
  const auto text = [builder](const char* name, const std::string& value) {
    AddTextMember(builder, name, value);
  };
  // An optional int converts to an optional int64_t with its emptiness kept, so an unknown picture
  // size reaches AddNumberMember as no value and not as 0.
  const auto number = [builder](const char* name, std::optional<int64_t> value) {
    AddNumberMember(builder, name, value);
  };
  text("address", report.address);
  text("url", report.url);
  number("width", report.width);
  text("file", report.file);
  text("status", report.status);
  number("picture_width", report.picture_width);
  number("picture_height", report.picture_height);
  number("milliseconds", report.milliseconds);
  AddTextOrNullMember(builder, "error", report.error);
  // Tests whether a count is held, not its size: a count of 0 is still written.
  if (report.blocked_requests) number("blocked_requests", report.blocked_requests);
  // A list that is present but empty is written as an empty array; only an absent list leaves the
  // member out.
  if (report.masks) {
    json_builder_set_member_name(builder, "masks");
    json_builder_begin_array(builder);
    for (const PictureMask& mask : *report.masks) {
      json_builder_begin_object(builder);
      for (const auto& [name, value] : {std::pair{"x", mask.x},
                                        {"y", mask.y},
                                        {"width", mask.width},
                                        {"height", mask.height}}) {
        json_builder_set_member_name(builder, name);
        json_builder_add_int_value(builder, value);
      }
      json_builder_end_object(builder);
    }
    json_builder_end_array(builder);
  }
  if (report.compare) {
    json_builder_set_member_name(builder, "compare");
    json_builder_begin_object(builder);
    text("with", report.compared_with);
    AddComparisonMembers(builder, *report.compare);
    json_builder_end_object(builder);
  }
  if (report.timings) {
    const PictureTimings& t = *report.timings;
    json_builder_set_member_name(builder, "timings");
    json_builder_begin_object(builder);
    // Rounded down, so the parts never add up to more than the milliseconds.
    for (const auto& [name, us] : {std::pair{"display_start_ms", t.display_start_us},
                                   {"view_size_ms", t.view_size_us},
                                   {"web_process_start_ms", t.web_process_start_us},
                                   {"load_ms", t.load_us},
                                   {"settle_ms", t.settle_us},
                                   {"tiles_ms", t.tiles_us},
                                   {"write_ms", t.write_us}}) {
      // The limit comes before the division, so -1500 gives 0 and not -1; 1999 gives 1.
      number(name, std::max<int64_t>(0, us) / 1000);
    }
    json_builder_end_object(builder);
  }
  json_builder_end_object(builder);
  return JsonLine(builder);
}

}  // namespace orvantis
