#include "capture/image_file.h"

#include <cstdint>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/texts.h"

namespace orvantis {

namespace {

constexpr uint64_t kBmpMaxFileSize = 0xFFFFFFFFu;  // the header's 32-bit size field

bool FitsBmp(int width, int height) {
  return 54 + uint64_t(Bitmap24::StrideFor(width)) * uint64_t(height) <= kBmpMaxFileSize;
}

bool FitsJpeg(int width, int height) { return width <= kJpegMaxSide && height <= kJpegMaxSide; }

}  // namespace

void CheckImageSize(int width, int height, ImageFormat format) {
  if (width <= 0 || height <= 0) throw Error(texts::kBadPictureSize);
  switch (format) {
    case ImageFormat::kBmp:
      if (FitsBmp(width, height)) return;
      // Only point to the other format when it would actually work.
      if (FitsJpeg(width, height)) {
        throw Error(texts::kBmpTooLargeUseJpeg);
      }
      throw Error(texts::kBmpTooLargeNoFormat);
    case ImageFormat::kJpeg: {
      if (FitsJpeg(width, height)) return;
      const char* side = height > kJpegMaxSide ? texts::kPageTooLong : texts::kPageTooWide;
      if (FitsBmp(width, height)) {
        throw Error(std::string(side) + texts::kJpegTooLargeUseBmp);
      }
      throw Error(std::string(side) + texts::kJpegTooLargeNoFormat);
    }
  }
  throw Error(texts::kUnsupportedFormat);
}

void SaveImage(const Bitmap24& image, const std::string& path, ImageFormat format) {
  // Refuse before a temporary file exists, so nothing is left to clean up.
  CheckImageSize(image.width(), image.height(), format);

  const std::string failure_prefix =
      texts::kImageWriteFailedPrefix + path + texts::kImageWriteFailedSuffix;
  AtomicFile file(path, failure_prefix);
  try {
    if (format == ImageFormat::kBmp) {
      WriteBmp(image, file.stream());
    } else {
      WriteJpeg(image, file.stream());
    }
  } catch (const Error& error) {
    // The writers do not know the file name; the user needs it.
    throw Error(failure_prefix + error.what());
  }
  file.Commit();
}

}  // namespace orvantis
