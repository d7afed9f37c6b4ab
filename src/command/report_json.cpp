/*
 * Adds named values to the JSON object a builder has open and turns the finished tree into text.
 */
#include "command/report_json.h"

#include "base/glib_string.h"

namespace orvantis {

void AddTextMember(JsonBuilder* builder, const char* name, const std::string& value) {
  json_builder_set_member_name(builder, name);
  // The builder keeps its own copy, so the repaired string can be freed on return.
  g_autofree gchar* valid = g_utf8_make_valid(value.data(), gssize(value.size()));
  json_builder_add_string_value(builder, valid);
}

void AddTextOrNullMember(JsonBuilder* builder, const char* name, const std::string& value) {
  if (!value.empty()) {
    AddTextMember(builder, name, value);
    return;
  }
  json_builder_set_member_name(builder, name);
  json_builder_add_null_value(builder);
}

void AddNumberMember(JsonBuilder* builder, const char* name, std::optional<int64_t> value) {
  json_builder_set_member_name(builder, name);
  if (value) {
    json_builder_add_int_value(builder, *value);
  } else {
    json_builder_add_null_value(builder);
  }
}

std::string JsonLine(JsonBuilder* builder) {
  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  g_autoptr(JsonGenerator) generator = json_generator_new();
  json_generator_set_root(generator, root);
  // The generator stays at its compact default, and a newline inside a value is escaped, so the
  // result is a single line.
  return TakeGlibString(json_generator_to_data(generator, nullptr));
}

}  // namespace orvantis
