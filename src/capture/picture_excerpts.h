#pragma once

#include <string>
#include <vector>

#include "capture/picture_compare.h"

namespace orvantis {

// Small pictures made from one large picture in a single pass over its rows
// (image_reader.h), for a report to show without the viewer decoding the
// whole picture: a thumbnail of its top and crops of some rectangles.

// A thumbnail is at most this wide and this tall: the picture scaled down
// to the width, then cut at the height (a page's top is what a reader
// recognises it by).
inline constexpr int kThumbnailWidth = 200;
inline constexpr int kThumbnailMaxHeight = 600;
// A crop keeps at most this many rows of its rectangle, from its top.
inline constexpr int kCropMaxRows = 2000;

struct ExcerptCrop {
  PixelRect rect;    // in the picture; clipped to it, then to kCropMaxRows
  std::string path;  // the PNG to write; nothing is written when empty
};

struct ExcerptSizes {
  int thumbnail_width = 0;
  int thumbnail_height = 0;
  // Per crop, the size written (0 × 0 for one left empty by the clipping).
  std::vector<PixelRect> crops;
};

// Reads the picture at `picture` once, as far as the excerpts need, and
// writes the thumbnail to `thumbnail_path` (a PNG) and each crop to its
// path. Throws Error naming the file that cannot be read or written.
ExcerptSizes WritePictureExcerpts(const std::string& picture, const std::string& thumbnail_path,
                                  const std::vector<ExcerptCrop>& crops);

}  // namespace orvantis
