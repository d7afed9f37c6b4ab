#include "compare/picture_excerpts.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "base/atomic_file.h"
#include "base/bitmap24.h"
#include "base/error.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "picture/image_file.h"
#include "picture/image_reader.h"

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

PixelRect Clipped(PixelRect rect, int width, int height) {
  const int left = std::clamp(rect.x, 0, width);
  const int top = std::clamp(rect.y, 0, height);
  const int right = std::clamp(rect.x + rect.width, left, width);
  const int bottom = std::clamp(rect.y + rect.height, top, height);
  return {left, top, right - left, std::min(bottom - top, kCropMaxRows)};
}

// Writes a small picture as a PNG straight to `path`: without the temporary
// file and the syncs of the program's own pictures, which cost more than
// the encoding of a thumbnail; a report makes its excerpts anew each time,
// under names of its own, so whatever was at the name (a link too) is
// replaced, never written through. Throws Error naming the file; a file
// left half written is removed.
void SaveExcerpt(const Bitmap24& image, const std::string& path) {
  const std::string prefix = FormatText(texts::kImageWriteFailed, {{"file", path}});
  std::FILE* out = CreateFileInPlace(path, prefix);
  try {
    WritePng(image, out);
  } catch (const Error& error) {
    std::fclose(out);
    g_remove(path.c_str());
    throw Error(prefix + error.what());
  }
  errno = 0;
  if (std::fclose(out) != 0) {
    const int error = errno != 0 ? errno : EIO;
    g_remove(path.c_str());
    throw Error(prefix + SystemReason(error));
  }
}

void CopyRow(const uint8_t* rgb, int x, int width, uint8_t* bgr) {
  for (int i = 0; i < width; ++i) {
    const uint8_t* in = rgb + size_t(x + i) * 3;
    bgr[i * 3] = in[2];
    bgr[i * 3 + 1] = in[1];
    bgr[i * 3 + 2] = in[0];
  }
}

}  // namespace

// scale_: source pixels per thumbnail pixel, the same both ways; never enlarged.
ThumbnailMaker::ThumbnailMaker(int width, int height)
    : scale_(std::max(1.0, double(width) / kThumbnailWidth)),
      rows_needed_(0),
      thumbnail_(
          std::max(1, int(std::lround(width / scale_))),
          std::clamp(int(std::lround(height / scale_)), 1, std::min(kThumbnailMaxHeight, height))),
      sums_(size_t(thumbnail_.width()) * 4, 0) {
  rows_needed_ = std::min(height, int(std::ceil(thumbnail_.height() * scale_)));
  // Each thumbnail column's first picture column, then the picture's width.
  column_starts_.assign(size_t(this->width()) + 1, width);
  for (int x = width - 1; x >= 0; --x) {
    column_starts_[size_t(std::min(int(x / scale_), this->width() - 1))] = x;
  }
  for (size_t column = column_starts_.size() - 1; column-- > 0;) {
    column_starts_[column] = std::min(column_starts_[column], column_starts_[column + 1]);
  }
}

void ThumbnailMaker::AddRow(int y, const uint8_t* pixels, bool bgr) {
  if (y >= rows_needed_) return;
  const int target = std::min(int(y / scale_), height() - 1);
  if (target != gathering_) {
    Flush();
    gathering_ = target;
  }
  const int red = bgr ? 2 : 0;
  const int blue = 2 - red;
  for (int column = 0; column < width(); ++column) {
    const int end = column_starts_[size_t(column) + 1];
    uint32_t sum[3] = {0, 0, 0};
    for (int x = column_starts_[size_t(column)]; x < end; ++x, pixels += 3) {
      sum[0] += pixels[red];
      sum[1] += pixels[1];
      sum[2] += pixels[blue];
    }
    uint64_t* total = &sums_[size_t(column) * 4];
    for (int c = 0; c < 3; ++c) total[c] += sum[c];
    total[3] += uint64_t(end - column_starts_[size_t(column)]);
  }
  if (y == rows_needed_ - 1) Flush();
}

void ThumbnailMaker::Flush() {
  if (gathering_ >= height()) return;
  uint8_t* out = thumbnail_.row(gathering_);
  for (int i = 0; i < width(); ++i) {
    const uint64_t* sum = &sums_[size_t(i) * 4];
    const uint64_t count = std::max<uint64_t>(sum[3], 1);
    out[i * 3] = uint8_t(sum[2] / count);
    out[i * 3 + 1] = uint8_t(sum[1] / count);
    out[i * 3 + 2] = uint8_t(sum[0] / count);
  }
  std::fill(sums_.begin(), sums_.end(), 0);
}

void ThumbnailMaker::Save(const std::string& path) const { SaveExcerpt(thumbnail_, path); }

void RowCrop::Add(const uint8_t* rgb) {
  if (rows_ >= kCropMaxRows) return;
  pixels_.insert(pixels_.end(), rgb, rgb + size_t(width_) * 3);
  ++rows_;
}

int RowCrop::Save(const std::string& path, int left, int width, int rows) const {
  rows = std::min(rows, rows_);
  Bitmap24 crop(width, rows);
  for (int y = 0; y < rows; ++y) {
    CopyRow(pixels_.data() + size_t(y) * size_t(width_) * 3, left, width, crop.row(y));
  }
  SaveExcerpt(crop, path);
  return rows;
}

ExcerptSizes WritePictureExcerpts(const std::string& picture, const std::string& thumbnail_path,
                                  const std::vector<ExcerptCrop>& crops) {
  std::unique_ptr<ImageReader> reader = OpenImageReader(picture);
  const int width = reader->width();
  const int height = reader->height();
  ThumbnailMaker thumbnail(width, height);
  ExcerptSizes sizes;
  sizes.thumbnail_width = thumbnail.width();
  sizes.thumbnail_height = thumbnail.height();

  std::vector<OpenCrop> open;
  int rows_needed = thumbnail.rows_needed();
  for (const ExcerptCrop& crop : crops) {
    const PixelRect rect = Clipped(crop.rect, width, height);
    sizes.crops.push_back(rect.width > 0 && rect.height > 0 ? rect : PixelRect{});
    open.push_back(
        {rect, &crop.path, std::nullopt, rect.width <= 0 || rect.height <= 0 || crop.path.empty()});
    if (!open.back().done) rows_needed = std::max(rows_needed, rect.y + rect.height);
  }

  std::vector<uint8_t> rgb(size_t(width) * 3);
  for (int y = 0; y < rows_needed; ++y) {
    reader->ReadRow(rgb.data());
    thumbnail.AddRow(y, rgb.data());
    for (OpenCrop& crop : open) {
      if (crop.done || y < crop.rect.y) continue;
      if (!crop.pixels) crop.pixels.emplace(crop.rect.width, crop.rect.height);
      CopyRow(rgb.data(), crop.rect.x, crop.rect.width, crop.pixels->row(y - crop.rect.y));
      if (y == crop.rect.y + crop.rect.height - 1) {
        SaveExcerpt(*crop.pixels, *crop.path);
        crop.pixels.reset();
        crop.done = true;
      }
    }
  }
  thumbnail.Save(thumbnail_path);
  return sizes;
}

}  // namespace orvantis
