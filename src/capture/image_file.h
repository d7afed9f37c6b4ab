#pragma once

#include <cstdio>
#include <string>

#include "base/bitmap24.h"

namespace orvantis {

enum class ImageFormat { kBmp = 1, kJpeg = 2 };  // the save dialog's filter index

inline constexpr int kJpegQuality = 90;
inline constexpr int kJpegMaxSide = 65500;  // libjpeg's limit per side

// Throws Error with a Chinese text when a picture of this size cannot be
// stored in `format` (a BMP over 4 GB, a JPEG side over kJpegMaxSide), so a
// caller can refuse before any file is created.
void CheckImageSize(int width, int height, ImageFormat format);

// Uncompressed 24-bit Windows bitmap: "BM" file header, 40-byte information
// header, no colour table, rows bottom-up padded to 4 bytes. Throws Error
// when the picture is too large for the format or a write fails.
void WriteBmp(const Bitmap24& image, std::FILE* out);

// Baseline JFIF at quality 90 through the IJG API, scanlines taken straight
// from the picture (no second full-size copy). Throws Error on failure,
// including a side over kJpegMaxSide.
void WriteJpeg(const Bitmap24& image, std::FILE* out);

// Writes the picture in `format` to a temporary file beside `path` and
// renames it over `path` only when complete; on any failure throws Error and
// leaves `path` as it was.
void SaveImage(const Bitmap24& image, const std::string& path, ImageFormat format);

}  // namespace orvantis
