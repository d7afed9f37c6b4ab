#include "picture/image_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// PNG holds every picture an int can describe, so there is always a format
// to point to; the one given second is the other that would also work.
std::string Advice(bool other_fits, const char* other) {
  return std::string(texts::kChoosePng) + (other_fits ? other : "");
}

// Gives the failures of the format's writer the file's name and removes the
// temporary file unless the picture was completed.
class ImageFileSink final : public ImageSink {
 public:
  ImageFileSink(const std::string& path, ImageFormat format, int jpeg_quality)
      : path_(path),
        format_(format),
        failure_prefix_(FormatText(texts::kImageWriteFailed, {{"file", path}})),
        file_(path, failure_prefix_) {
    Named([&] {
      switch (format) {
        case ImageFormat::kBmp:
          writer_ = MakeBmpSink(file_.stream());
          return;
        case ImageFormat::kJpeg:
          writer_ = MakeJpegSink(file_.stream(), jpeg_quality);
          return;
        case ImageFormat::kPng:
          writer_ = MakePngSink(file_.stream());
          return;
      }
      throw Error(texts::kUnsupportedFormat);
    });
  }

  void SetMasks(const std::vector<PictureMask>& masks) override {
    masks_ = masks;
    has_masks_ = true;
    writer_->SetMasks(masks);
  }
  void Begin(int width, int height) override {
    Named([&] { writer_->Begin(width, height); });
  }
  void WriteRows(const Bitmap24& band, int count) override {
    Named([&] { writer_->WriteRows(band, count); });
  }
  void Finish() override {
    Named([&] { writer_->Finish(); });
    // A BMP has no place for its masks: they go beside it, written the way
    // the picture is, before it, so a picture in place has its masks.
    if (has_masks_ && format_ == ImageFormat::kBmp) {
      const std::string side = MaskSidePath(path_);
      WriteFileAtomically(side, MaskRecordJson(masks_),
                          FormatText(texts::kImageWriteFailed, {{"file", side}}));
    }
    file_.Commit();  // its errors carry the name already
  }

 private:
  template <typename Step>
  void Named(Step&& step) {
    try {
      step();
    } catch (const Error& error) {
      // The writers do not know the file name; the user needs it.
      throw Error(failure_prefix_ + error.what());
    }
  }

  std::string path_;
  ImageFormat format_;
  std::string failure_prefix_;
  AtomicFile file_;
  std::vector<PictureMask> masks_;
  bool has_masks_ = false;
  std::unique_ptr<ImageSink> writer_;
};

}  // namespace

void CheckImageSize(int width, int height, ImageFormat format) {
  if (width <= 0 || height <= 0) throw Error(texts::kBadPictureSize);
  if (FormatHolds(format, width, height)) return;
  const auto holds = [width, height](ImageFormat other) {
    return FormatHolds(other, width, height);
  };
  switch (format) {
    case ImageFormat::kBmp:
      throw Error(texts::kBmpTooLarge + Advice(holds(ImageFormat::kJpeg), texts::kOrJpg));
    case ImageFormat::kJpeg: {
      const char* side = height > kJpegMaxSide ? texts::kPageTooLong : texts::kPageTooWide;
      throw Error(side + (texts::kJpegSideLimit + Advice(holds(ImageFormat::kBmp), texts::kOrBmp)));
    }
    case ImageFormat::kPng:
      break;  // every positive int size is within the format's 2^31 - 1
  }
  throw Error(texts::kUnsupportedFormat);
}

std::unique_ptr<ImageSink> OpenImageFile(const std::string& path, ImageFormat format,
                                         int jpeg_quality) {
  return std::make_unique<ImageFileSink>(path, format, jpeg_quality);
}

void SaveImage(const Bitmap24& image, const std::string& path, ImageFormat format) {
  // Refuse before a temporary file exists, so nothing is left to clean up.
  CheckImageSize(image.width(), image.height(), format);
  const std::unique_ptr<ImageSink> file = OpenImageFile(path, format);
  file->Begin(image.width(), image.height());
  file->WriteRows(image, image.height());
  file->Finish();
}

}  // namespace orvantis
