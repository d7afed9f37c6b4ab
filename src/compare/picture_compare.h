#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_masks.h"

namespace orvantis {

// What changed between two pictures of a page, BEFORE and AFTER, when
// content may have moved up or down: the rows of AFTER are first aligned to
// those of BEFORE (row_alignment.h), then the rows aligned are compared
// pixel by pixel. Both pictures are read as streams of rows twice (once to
// align, once to compare), so memory holds the rows' summaries and a few
// rows, whatever the pictures' heights.

// A rectangle in pixels; an empty one (height 0) marks a place between rows.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct PictureRegion {
  enum Kind {
    kChanged,   // rows in both pictures whose pixels differ
    kInserted,  // rows of AFTER only; `before` is where they would be in BEFORE
    kRemoved,   // rows of BEFORE only; `after` is where they were in AFTER
  };
  Kind kind;
  PixelRect before;
  PixelRect after;
};

// The name of a region's kind in reports: "changed", "inserted", "removed".
const char* RegionKindName(PictureRegion::Kind kind);

// The colour distance (PixelDistance) above which a pixel counts as changed
// by default: more than two encodings of one picture as JPEG at quality 90
// differ by, less than any change a reader would notice.
inline constexpr double kDefaultColourThreshold = 20.0;

// The sizes of the small pictures made of one picture for a report
// (picture_excerpts.h).
struct ExcerptSizes {
  int thumbnail_width = 0;
  int thumbnail_height = 0;
  // Per crop, the size written (0 × 0 for one left empty by the clipping).
  std::vector<PixelRect> crops;
};

// Where the comparison writes small pictures for a report, made from the
// rows as it reads them, so that a report costs no reading of its own: PNG
// paths, each empty for none. One that cannot be written is left out (its
// size stays 0 × 0); the comparison goes on.
struct ExcerptPaths {
  std::string before_thumbnail;
  std::string after_thumbnail;
  // Written with the diff picture only.
  std::string diff_thumbnail;
  // The crop of each region on one side: this, the region's number from 1
  // and ".png". A side without rows in the region gets none.
  std::string before_crops;
  std::string after_crops;

  bool any() const { return !before_thumbnail.empty() || !after_thumbnail.empty(); }
};

// The path of region `index`'s (from 0) crop with the prefix `crops`.
std::string CropPath(const std::string& crops, size_t index);

struct CompareSettings {
  double threshold = kDefaultColourThreshold;
  // Count pixels on the edges of shapes (the anti-aliased pixels around
  // text, say) that differ only as a slightly moved or re-encoded edge
  // would; without it they are left out.
  bool include_antialiasing = false;
  // Where to write the diff picture (a PNG of AFTER), or empty for none.
  std::string diff_path;
  // Where to write BEFORE and AFTER side by side, their rows aligned (a
  // PNG), or empty for none. Like the diff picture, written only for
  // pictures that differ.
  std::string side_by_side_path;
  ExcerptPaths excerpts;
  // Rectangles whose pixels are not compared, given by hand: each applies
  // to both pictures, in each picture's own pixels. The masks a picture
  // records (image_reader.h) apply to it as well.
  std::vector<PictureMask> masks = {};
};

struct PictureComparison {
  int before_width = 0;
  int before_height = 0;
  int after_width = 0;
  int after_height = 0;
  // Pixels that differ in the rows aligned (over the width both share),
  // plus every pixel of the rows inserted and removed.
  uint64_t changed_pixels = 0;
  // Top to bottom.
  std::vector<PictureRegion> regions;
  // The small pictures written when asked for (CompareSettings::excerpts):
  // the thumbnails' sizes, and per region the crop written for each side.
  ExcerptSizes before_excerpts = {};
  ExcerptSizes after_excerpts = {};
  ExcerptSizes diff_excerpts = {};
  // Whether masks were in play: given by hand or recorded in either picture.
  bool masked = false;
  // Pixels beyond the threshold left out: inside a mask of either picture
  // (masked pixels never count as changed nor make regions; a row keeps its
  // own picture's masks wherever it moved), and as the soft pixels of an
  // edge both pictures have (unless CompareSettings::include_antialiasing).
  uint64_t masked_pixels = 0;
  uint64_t antialiasing_pixels = 0;
  // Each picture's masks as applied: its recorded ones, then those given by
  // hand, clipped to it.
  std::vector<PictureMask> before_masks = {};
  std::vector<PictureMask> after_masks = {};

  bool width_changed() const { return before_width != after_width; }
  bool same() const { return regions.empty() && !width_changed(); }
};

// The perceptual distance between two colours given as red, green, blue:
// the difference of brightness, with the two differences of colour (blue
// and red against brightness) counting half. Black against white is 255.
double PixelDistance(const uint8_t* a, const uint8_t* b);

// Compares the pictures in the files `before` and `after` (BMP, JPEG, PNG,
// image_reader.h) and writes the diff picture when asked. Pictures of
// different widths are compared over the width they share. Throws Error
// naming the file that cannot be read, or the diff picture's failure.
PictureComparison ComparePictures(const std::string& before, const std::string& after,
                                  const CompareSettings& settings = {});

}  // namespace orvantis
