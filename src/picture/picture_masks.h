#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

// A rectangle of a picture, in its pixels, whose content is not to be
// compared: a clock, an advertisement. A capture records where the elements
// it was asked to mask were drawn, and the comparison ignores those pixels.
struct PictureMask {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureMask&) const = default;
};

// A picture's masks are written into the file itself as a record of JSON,
// [{"x":…,"y":…,"width":…,"height":…},…]: a PNG text chunk with this
// keyword, a JPEG comment that starts with it and a space, and for a BMP,
// which has no place for it, a file beside the picture (MaskSidePath).
inline constexpr const char* kMaskRecordKeyword = "orvantis:masks";

// A record read from a file is refused beyond these, so a hostile file
// cannot make a reader hold much: a mask takes at most about 75 bytes.
inline constexpr size_t kMaxMasks = 1000;
inline constexpr size_t kMaxMaskRecordBytes = 80 * kMaxMasks;

// The side file of a BMP picture's masks: the picture's path and
// ".masks.json".
std::string MaskSidePath(const std::string& picture_path);

// The record of `masks`.
std::string MaskRecordJson(const std::vector<PictureMask>& masks);

// The masks of a record read from a picture `width` x `height` pixels.
// Throws Error (a reason to append to the file's name) for anything but a
// record as MaskRecordJson writes it: not JSON, over the limits above, a
// member missing or not a whole number, a mask empty or outside the picture.
std::vector<PictureMask> ParseMaskRecord(std::string_view record, int width, int height);

// `masks` clipped to a picture `width` x `height`, the empty ones dropped.
std::vector<PictureMask> ClipMasks(const std::vector<PictureMask>& masks, int width, int height);

}  // namespace orvantis
