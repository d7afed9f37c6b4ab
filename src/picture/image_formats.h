#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace orvantis {

// The picture formats. Everything else about them (names, extensions, the
// save dialog's filters, size limits) is in kImageFormats.
enum class ImageFormat { kBmp, kJpeg, kPng };

inline constexpr uint64_t kBmpMaxFileBytes = 0xFFFFFFFFu;  // the header's 32-bit size field
inline constexpr int kJpegMaxSide = 65500;                 // libjpeg's limit per side
inline constexpr int kPngMaxSide = INT_MAX;                // 2^31 - 1, the format's own limit

struct ImageFormatInfo {
  ImageFormat format;
  // Its name for --format and {ext}, and the extension a file gets.
  const char* name;
  // Another name that chooses it (any case, as `name`), or null.
  const char* other_name;
  // The save dialog's filter: its shown name and its pattern.
  const char* dialog_pattern;
  // The largest picture it holds: pixels per side, and for a format whose
  // file size is known before writing, the file's bytes (0: no such limit).
  int max_side;
  uint64_t max_file_bytes;
};

// Every format, in the order of the save dialog's filters.
inline constexpr std::array<ImageFormatInfo, 3> kImageFormats = {{
    {ImageFormat::kBmp, "bmp", nullptr, "*.bmp", INT_MAX, kBmpMaxFileBytes},
    {ImageFormat::kJpeg, "jpg", "jpeg", "*.jpg", kJpegMaxSide, 0},
    {ImageFormat::kPng, "png", nullptr, "*.png", kPngMaxSide, 0},
}};

// The table's entry for `format`; throws Error for a value that is none.
const ImageFormatInfo& FormatInfo(ImageFormat format);

// The format named `name` ("png", "jpg", "jpeg", "bmp", any case), as
// --format and a file name's extension give it, or nullopt.
std::optional<ImageFormat> FormatNamed(const std::string& name);

// Whether a picture of `width` x `height` pixels (both positive) fits the
// format's limits.
bool FormatHolds(ImageFormat format, int width, int height);

}  // namespace orvantis
