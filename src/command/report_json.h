#pragma once

// Members of the JSON object a builder has open, as the command's report
// lines write them, and the finished line.

#include <json-glib/json-glib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orvantis {

// JSON holds text only: bytes that are not UTF-8 (a list line in another
// encoding, say) become U+FFFD, so the line stays valid JSON.
void AddTextMember(JsonBuilder* builder, const char* name, const std::string& value);
// As AddTextMember, and null for an empty text (no error, no file).
void AddTextOrNullMember(JsonBuilder* builder, const char* name, const std::string& value);
// The number, or null when there is none.
void AddNumberMember(JsonBuilder* builder, const char* name, std::optional<int64_t> value);

// The one line of JSON `builder` has built (its outer object closed).
std::string JsonLine(JsonBuilder* builder);

}  // namespace orvantis
