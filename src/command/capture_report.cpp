/*
 * Builds one line of JSON from a PictureReport. The members go into a json-glib builder one after
 * another, so the order of the calls is the order in the line; text passes through ValidText
 * first. The comparison and the timings become nested objects, present just when the report holds
 * them. The finished tree then goes to a generator, which writes it without line breaks unless
 * told to indent.
 */
#include "command/capture_report.h"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <utility>

#include "base/glib_string.h"

namespace orvantis {

namespace {

// JSON holds text only: bytes that are not UTF-8 (a list line in another
// encoding, say) become U+FFFD, so the line stays valid JSON.
std::string ValidText(const std::string& text) {
  // The length is passed so that a NUL byte inside the text does not end it early: it becomes
  // U+FFFD like other invalid bytes, and what follows it is kept.
  return TakeGlibString(g_utf8_make_valid(text.data(), gssize(text.size())));
}

}  // namespace

std::string ReportLine(const PictureReport& report) {
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_object(builder);
  const auto text = [builder](const char* name, const std::string& value) {
    json_builder_set_member_name(builder, name);
    json_builder_add_string_value(builder, ValidText(value).c_str());
  };
  // A plain int or an optional<int> converts to this parameter, and an empty one stays empty, so
  // an unknown picture size is written as null, not 0.
  const auto number = [builder](const char* name, std::optional<int64_t> value) {
    json_builder_set_member_name(builder, name);
    if (value) {
      json_builder_add_int_value(builder, *value);
    } else {
      json_builder_add_null_value(builder);
    }
  };
  text("address", report.address);
  text("url", report.url);
  number("width", report.width);
  text("file", report.file);
  text("status", report.status);
  number("picture_width", report.picture_width);
  number("picture_height", report.picture_height);
  number("milliseconds", report.milliseconds);
  json_builder_set_member_name(builder, "error");
  if (report.error.empty()) {
    json_builder_add_null_value(builder);
  } else {
    json_builder_add_string_value(builder, ValidText(report.error).c_str());
  }
  // AddComparisonMembers writes into whichever object is open, so its call must stay between this
  // begin and end.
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
      // A negative time counts as 0; 1999 microseconds give 1.
      number(name, std::max<int64_t>(0, us) / 1000);
    }
    json_builder_end_object(builder);
  }
  json_builder_end_object(builder);

  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  g_autoptr(JsonGenerator) generator = json_generator_new();
  json_generator_set_root(generator, root);
  return TakeGlibString(json_generator_to_data(generator, nullptr));
}

}  // namespace orvantis
