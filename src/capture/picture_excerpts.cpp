/*
 * Builds the thumbnail and the crops from one row buffer. The sizes and the last row needed are
 * worked out first; then each row is averaged into the thumbnail row being gathered and copied
 * into the crops that contain it. A crop is saved at its last row and the thumbnail after the
 * loop, so an error on a crop ends the call before the thumbnail is written.
 */
#include "capture/picture_excerpts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/bitmap24.h"
#include "capture/image_file.h"
#include "capture/image_reader.h"

namespace orvantis {

namespace {

// A crop while the rows go by: its rectangle clipped, and its pixels once
// the first of its rows has come.
struct OpenCrop {
  PixelRect rect;
  const std::string* path;
  std::optional<Bitmap24> pixels;
  bool done = false;
};

// The far edges are clamped from the near ones, so a rectangle outside the picture gets size 0,
// not a negative one. With x = -10 and width 50, left is 0 and right 40, so 40 columns remain.
PixelRect Clipped(PixelRect rect, int width, int height) {
  const int left = std::clamp(rect.x, 0, width);
  const int top = std::clamp(rect.y, 0, height);
  const int right = std::clamp(rect.x + rect.width, left, width);
  const int bottom = std::clamp(rect.y + rect.height, top, height);
  return {left, top, right - left, std::min(bottom - top, kCropMaxRows)};
}

// Swaps red and blue, as the reader's rows are RGB and the bitmap's are BGR.
void CopyRow(const uint8_t* rgb, int x, int width, uint8_t* bgr) {
  for (int i = 0; i < width; ++i) {
    const uint8_t* in = rgb + size_t(x + i) * 3;
    bgr[i * 3] = in[2];
    bgr[i * 3 + 1] = in[1];
    bgr[i * 3 + 2] = in[0];
  }
}

}  // namespace

ExcerptSizes WritePictureExcerpts(const std::string& picture, const std::string& thumbnail_path,
                                  const std::vector<ExcerptCrop>& crops) {
  std::unique_ptr<ImageReader> reader = OpenImageReader(picture);
  const int width = reader->width();
  const int height = reader->height();
  // Source pixels per thumbnail pixel, the same both ways; never enlarged.
  const double scale = std::max(1.0, double(width) / kThumbnailWidth);
  ExcerptSizes sizes;
  sizes.thumbnail_width = std::max(1, int(std::lround(width / scale)));
  sizes.thumbnail_height =
      std::clamp(int(std::lround(height / scale)), 1, std::min(kThumbnailMaxHeight, height));
  // The source rows the thumbnail covers: for 1000 x 5000 the scale is 5, the height 1000 is cut
  // to 600, and 3000 rows are averaged.
  const int thumbnail_rows = std::min(height, int(std::ceil(sizes.thumbnail_height * scale)));

  std::vector<OpenCrop> open;
  int rows_needed = thumbnail_rows;
  for (const ExcerptCrop& crop : crops) {
    const PixelRect rect = Clipped(crop.rect, width, height);
    // An empty crop still gets an entry, so the indexes match those of `crops`.
    sizes.crops.push_back(rect.width > 0 && rect.height > 0 ? rect : PixelRect{});
    open.push_back(
        {rect, &crop.path, std::nullopt, rect.width <= 0 || rect.height <= 0 || crop.path.empty()});
    if (!open.back().done) rows_needed = std::max(rows_needed, rect.y + rect.height);
  }

  Bitmap24 thumbnail(sizes.thumbnail_width, sizes.thumbnail_height);
  // Sums of red, green, blue and a count per thumbnail pixel of the row
  // being gathered.
  std::vector<uint64_t> sums(size_t(sizes.thumbnail_width) * 4, 0);
  int gathering = 0;
  auto flush = [&] {
    if (gathering >= sizes.thumbnail_height) return;
    uint8_t* out = thumbnail.row(gathering);
    for (int i = 0; i < sizes.thumbnail_width; ++i) {
      const uint64_t* sum = &sums[size_t(i) * 4];
      // At least 1, so a pixel that gathered nothing does not divide by zero.
      const uint64_t count = std::max<uint64_t>(sum[3], 1);
      out[i * 3] = uint8_t(sum[2] / count);
      out[i * 3 + 1] = uint8_t(sum[1] / count);
      out[i * 3 + 2] = uint8_t(sum[0] / count);
    }
    std::fill(sums.begin(), sums.end(), 0);
  };

  std::vector<uint8_t> rgb(size_t(width) * 3);
  for (int y = 0; y < rows_needed; ++y) {
    reader->ReadRow(rgb.data());
    if (y < thumbnail_rows) {
      const int target = std::min(int(y / scale), sizes.thumbnail_height - 1);
      // The scale is at least 1, so the target grows by at most one per source row and no
      // thumbnail row is skipped.
      if (target != gathering) {
        flush();
        gathering = target;
      }
      for (int x = 0; x < width; ++x) {
        const int column = std::min(int(x / scale), sizes.thumbnail_width - 1);
        uint64_t* sum = &sums[size_t(column) * 4];
        sum[0] += rgb[size_t(x) * 3];
        sum[1] += rgb[size_t(x) * 3 + 1];
        sum[2] += rgb[size_t(x) * 3 + 2];
        ++sum[3];
      }
      // No later row changes the target, so the last thumbnail row is flushed here.
      if (y == thumbnail_rows - 1) flush();
    }
    for (OpenCrop& crop : open) {
      if (crop.done || y < crop.rect.y) continue;
      // Allocated only now, so crops further down take no pixel memory yet.
      if (!crop.pixels) crop.pixels.emplace(crop.rect.width, crop.rect.height);
      CopyRow(rgb.data(), crop.rect.x, crop.rect.width, crop.pixels->row(y - crop.rect.y));
      if (y == crop.rect.y + crop.rect.height - 1) {
        SaveImage(*crop.pixels, *crop.path, ImageFormat::kPng);
        crop.pixels.reset();
        crop.done = true;
      }
    }
  }
  SaveImage(thumbnail, thumbnail_path, ImageFormat::kPng);
  return sizes;
}

}  // namespace orvantis
