#include "capture/image_file.h"

#include <cstdint>

#include "base/atomic_file.h"
#include "base/error.h"

namespace orvantis {

namespace {

constexpr uint64_t kBmpMaxFileSize = 0xFFFFFFFFu;  // the header's 32-bit size field

bool FitsBmp(int width, int height) {
  return 54 + uint64_t(Bitmap24::StrideFor(width)) * uint64_t(height) <= kBmpMaxFileSize;
}

bool FitsJpeg(int width, int height) { return width <= kJpegMaxSide && height <= kJpegMaxSide; }

}  // namespace

void CheckImageSize(int width, int height, ImageFormat format) {
  if (width <= 0 || height <= 0) throw Error("图片尺寸无效：宽度和高度必须大于 0");
  switch (format) {
    case ImageFormat::kBmp:
      if (FitsBmp(width, height)) return;
      // Only point to the other format when it would actually work.
      if (FitsJpeg(width, height)) {
        throw Error("页面过大，BMP 文件不能超过 4 GB，请选择 *.jpg");
      }
      throw Error("页面过大，BMP 文件不能超过 4 GB，JPEG 格式每边最多 65500 像素，无法保存");
    case ImageFormat::kJpeg: {
      if (FitsJpeg(width, height)) return;
      const char* side = height > kJpegMaxSide ? "页面过长" : "页面过宽";
      if (FitsBmp(width, height)) {
        throw Error(std::string(side) + "，JPEG 格式最多 65500 像素，请选择 *.bmp");
      }
      throw Error(std::string(side) +
                  "，JPEG 格式最多 65500 像素，BMP 文件不能超过 4 GB，无法保存");
    }
  }
  throw Error("不支持的图片格式");
}

void SaveImage(const Bitmap24& image, const std::string& path, ImageFormat format) {
  // Refuse before a temporary file exists, so nothing is left to clean up.
  CheckImageSize(image.width(), image.height(), format);

  const std::string failure_prefix = "无法写入图片文件 \"" + path + "\"：";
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
