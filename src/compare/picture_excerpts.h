#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bitmap24.h"
#include "compare/picture_compare.h"

namespace orvantis {

// Small pictures made from one large picture in a single pass over its rows
// (image_reader.h), for a report to show without the viewer decoding the
// whole picture: a thumbnail of its top and crops of some rectangles. They
// are written straight to their files, without the temporary file and the
// syncs of the program's own pictures: a report makes them anew each time.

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

// A thumbnail made from a picture's rows as they go by, top to bottom: the
// rows it needs are averaged into its pixels, the others ignored.
class ThumbnailMaker {
 public:
  // For a picture of `width` × `height`.
  ThumbnailMaker(int width, int height);

  int width() const { return thumbnail_.width(); }
  int height() const { return thumbnail_.height(); }
  // The picture's rows it needs: those above this one.
  int rows_needed() const { return rows_needed_; }

  // The picture's row `y`, rows given in order from 0: red, green, blue,
  // or blue, green, red when `bgr`.
  void AddRow(int y, const uint8_t* pixels, bool bgr = false);
  // Writes the thumbnail (a PNG) once the rows it needs have been added.
  void Save(const std::string& path) const;

 private:
  void Flush();

  double scale_;
  int rows_needed_;
  Bitmap24 thumbnail_;
  // Sums of red, green, blue and a count per pixel of the row being gathered.
  std::vector<uint64_t> sums_;
  // The first of the picture's columns in each thumbnail column, and the
  // picture's width after the last.
  std::vector<int> column_starts_;
  int gathering_ = 0;
};

// A crop of rows taken as they go by: up to kCropMaxRows whole rows are
// kept from the first one added, and cut to the columns asked for when
// written, so the crop's columns may be known only after its rows.
class RowCrop {
 public:
  explicit RowCrop(int width) : width_(width) {}

  int rows() const { return rows_; }
  // The next row, red, green, blue; ignored past kCropMaxRows.
  void Add(const uint8_t* rgb);
  // Writes columns [left, left + width) of the first min(rows, rows())
  // rows to `path` (a PNG); returns the rows written.
  int Save(const std::string& path, int left, int width, int rows) const;

 private:
  int width_;
  int rows_ = 0;
  std::vector<uint8_t> pixels_;
};

// Reads the picture at `picture` once, as far as the excerpts need, and
// writes the thumbnail to `thumbnail_path` (a PNG) and each crop to its
// path. Throws Error naming the file that cannot be read or written.
ExcerptSizes WritePictureExcerpts(const std::string& picture, const std::string& thumbnail_path,
                                  const std::vector<ExcerptCrop>& crops);

}  // namespace orvantis
