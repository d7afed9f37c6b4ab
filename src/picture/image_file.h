#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "base/bitmap24.h"
#include "picture/image_formats.h"
#include "picture/image_sink.h"

namespace orvantis {

inline constexpr int kJpegQuality = 90;

// Throws Error with a Chinese text when a picture of this size cannot be
// stored in `format` (FormatHolds: a BMP over 4 GB, a JPEG side over
// kJpegMaxSide), so a
// caller can refuse before any file is created. The text points to the
// formats that would hold it.
void CheckImageSize(int width, int height, ImageFormat format);

// Sinks that encode into an open stream as the rows arrive. Each checks the
// size in Begin (CheckImageSize) and throws Error with the format's reason
// when encoding or writing fails.
//
// BMP: the rows are stored bottom-up, so each band is written at its own
// place in the file (positioned writes on the stream's descriptor, which
// must be a regular file opened for writing and not written through the
// stream). Begin reserves the whole file, refusing with a clear text when
// the disk has no room for it.
std::unique_ptr<ImageSink> MakeBmpSink(std::FILE* out);
// JPEG: baseline JFIF at `quality` (1 to 100).
std::unique_ptr<ImageSink> MakeJpegSink(std::FILE* out, int quality = kJpegQuality);
// PNG: lossless 8-bit red, green, blue, not interlaced, compressed for speed.
std::unique_ptr<ImageSink> MakePngSink(std::FILE* out);

// Whole pictures written one after the other into a stream (pipes too).
// Uncompressed 24-bit Windows bitmap: "BM" file header, 40-byte information
// header, no colour table, rows bottom-up padded to 4 bytes with zeros.
void WriteBmp(const Bitmap24& image, std::FILE* out);
void WriteJpeg(const Bitmap24& image, std::FILE* out);
void WritePng(const Bitmap24& image, std::FILE* out);

// A picture file at `path`: the rows go to a temporary file beside it, which
// Finish renames over `path`. Until then `path` keeps its old content (or
// stays absent); a sink destroyed before Finish succeeded removes the
// temporary file. Errors carry the path. The temporary file is created here
// and throws Error when it cannot be.
// `jpeg_quality` applies to JPEG only.
std::unique_ptr<ImageSink> OpenImageFile(const std::string& path, ImageFormat format,
                                         int jpeg_quality = kJpegQuality);

// Writes a whole picture through OpenImageFile. A picture the format cannot
// hold is refused before any file exists.
void SaveImage(const Bitmap24& image, const std::string& path, ImageFormat format);

}  // namespace orvantis
