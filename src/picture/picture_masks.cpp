/*
 * Turns a picture's masks into a JSON record and back, and cuts masks to a picture's bounds.
 * Writing checks nothing, while reading accepts only non-empty rectangles inside the picture, so
 * masks that may stick out need ClipMasks before MaskRecordJson if their record is to be read
 * again. A rejected record ends in the one Error that Refuse throws.
 */
#include "picture/picture_masks.h"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <cstdint>

#include "base/error.h"
#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

[[noreturn]] void Refuse() {
  throw Error(FormatText(texts::kBadMaskRecord, {{"max", std::to_string(kMaxMasks)}}));
}

// The whole number `name` of a mask's object, 0 to INT32_MAX.
int64_t Member(JsonObject* object, const char* name) {
  JsonNode* node = json_object_get_member(object, name);
  // A missing member gives null, and json-glib holds whole numbers as 64-bit integers, so 1.5 or a
  // quoted "1" fails the type check.
  if (node == nullptr || !JSON_NODE_HOLDS_VALUE(node) ||
      json_node_get_value_type(node) != G_TYPE_INT64) {
    Refuse();
  }
  const int64_t value = json_node_get_int(node);
  // With both terms at most INT32_MAX, the caller's x + w cannot overflow int64_t.
  if (value < 0 || value > INT32_MAX) Refuse();
  return value;
}

}  // namespace

std::string MaskSidePath(const std::string& picture_path) { return picture_path + ".masks.json"; }

std::string MaskRecordJson(const std::vector<PictureMask>& masks) {
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_array(builder);
  for (const PictureMask& mask : masks) {
    json_builder_begin_object(builder);
    for (const auto& [name, value] :
         {std::pair{"x", mask.x}, {"y", mask.y}, {"width", mask.width}, {"height", mask.height}}) {
      json_builder_set_member_name(builder, name);
      json_builder_add_int_value(builder, value);
    }
    json_builder_end_object(builder);
  }
  json_builder_end_array(builder);
  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  g_autofree gchar* text = json_to_string(root, FALSE);
  // The returned string copies the text before g_autofree releases it.
  return text;
}

std::vector<PictureMask> ParseMaskRecord(std::string_view record, int width, int height) {
  if (record.size() > kMaxMaskRecordBytes) Refuse();
  g_autoptr(JsonParser) parser = json_parser_new_immutable();
  // A string_view need not end in a zero byte, so the length is passed.
  if (!json_parser_load_from_data(parser, record.data(), gssize(record.size()), nullptr)) Refuse();
  JsonNode* root = json_parser_get_root(parser);
  if (root == nullptr || !JSON_NODE_HOLDS_ARRAY(root)) Refuse();
  JsonArray* array = json_node_get_array(root);
  const guint count = json_array_get_length(array);
  if (count > kMaxMasks) Refuse();
  std::vector<PictureMask> masks;
  masks.reserve(count);
  for (guint i = 0; i < count; ++i) {
    JsonNode* node = json_array_get_element(array, i);
    if (!JSON_NODE_HOLDS_OBJECT(node)) Refuse();
    JsonObject* object = json_node_get_object(node);
    // Exactly four members, each then fetched by name, leaves no room for an unknown one.
    if (json_object_get_size(object) != 4) Refuse();
    const int64_t x = Member(object, "x");
    const int64_t y = Member(object, "y");
    const int64_t w = Member(object, "width");
    const int64_t h = Member(object, "height");
    if (w == 0 || h == 0 || x + w > width || y + h > height) Refuse();
    masks.push_back({int(x), int(y), int(w), int(h)});
  }
  return masks;
}

std::vector<PictureMask> ClipMasks(const std::vector<PictureMask>& masks, int width, int height) {
  std::vector<PictureMask> clipped;
  for (const PictureMask& mask : masks) {
    // Edges are 64-bit because x + width can exceed an int. In a picture 100 wide, x -10 with
    // width 30 gives edges 0 and 20, so width 20; x 120 gives left 120 and right 100, and the mask
    // is dropped.
    const int64_t left = std::max<int64_t>(mask.x, 0);
    const int64_t top = std::max<int64_t>(mask.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(mask.x) + mask.width, width);
    const int64_t bottom = std::min<int64_t>(int64_t(mask.y) + mask.height, height);
    if (right <= left || bottom <= top) continue;
    clipped.push_back({int(left), int(top), int(right - left), int(bottom - top)});
  }
  return clipped;
}

}  // namespace orvantis
