#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/texts.h"
#include "picture/image_file.h"

namespace orvantis {

namespace {

// Fast settings: the encoder must keep pace with the drawing of the page,
// and web pages (flat areas, text) compress well even so. See
// bench/capture_bench for the figures behind the choice.
constexpr int kZlibLevel = 1;
constexpr int kFilters = PNG_FILTER_UP;
// Bytes compressed before each data chunk goes out; larger means fewer,
// longer chunks and fewer small writes.
constexpr size_t kChunkBytes = 256 * 1024;
// 2835 pixels per metre is 72 dots per inch, as in the BMP files.
constexpr png_uint_32 kPixelsPerMetre = 2835;

struct Failure {
  int error_number = 0;  // errno when the library failed, for write failures
  std::string message;
};

// libpng reports a fatal error here, which jumps back to the setjmp in
// Guarded(): a C++ exception must not unwind through the library's C frames,
// and returning would let the library print the error to stderr.
[[noreturn]] void RecordError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  failure->error_number = errno;
  failure->message = message != nullptr ? message : "";
  png_longjmp(png, 1);
}

// Warnings would go to stderr; a page picture has nothing useful to warn about.
void IgnoreWarning(png_structp, png_const_charp) {}

// Runs one step of library calls; false when the library failed. `step`
// must hold only trivially destructible objects, which the jump skips.
template <typename Step>
bool Guarded(png_structp png, Step&& step) {
  if (setjmp(png_jmpbuf(png))) return false;
  step();
  return true;
}

class PngSink final : public ImageSink {
 public:
  explicit PngSink(std::FILE* out) : out_(out) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure_, RecordError, IgnoreWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_write_struct(&png_, nullptr);
      throw Error(std::string(texts::kPngCompressFailed) + texts::kOutOfMemory);
    }
  }
  ~PngSink() override { png_destroy_write_struct(&png_, &info_); }

  void SetMasks(const std::vector<PictureMask>& masks) override {
    mask_record_ = MaskRecordJson(masks);
    has_masks_ = true;
  }

  void Begin(int width, int height) override {
    CheckImageSize(width, height, ImageFormat::kPng);
    Run([&] {
      png_init_io(png_, out_);
      // libpng refuses pictures over a million pixels high by default; the
      // format itself allows up to 2^31 - 1 each way.
      png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
      png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_set_pHYs(png_, info_, kPixelsPerMetre, kPixelsPerMetre, PNG_RESOLUTION_METER);
      png_set_compression_level(png_, kZlibLevel);
      png_set_filter(png_, PNG_FILTER_TYPE_BASE, kFilters);
      png_set_compression_buffer_size(png_, kChunkBytes);
      if (has_masks_) {
        // Before the picture's data, so a reader has it with the header.
        png_text text = {};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(kMaskRecordKeyword);
        text.text = mask_record_.data();
        text.text_length = mask_record_.size();
        png_set_text(png_, info_, &text, 1);
      }
      png_write_info(png_, info_);
      // Our rows hold blue, green, red; the file wants red first.
      png_set_bgr(png_);
    });
  }

  void WriteRows(const Bitmap24& band, int count) override {
    Run([&] {
      for (int y = 0; y < count; ++y) png_write_row(png_, band.row(y));
    });
  }

  void Finish() override {
    Run([&] { png_write_end(png_, nullptr); });
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_)) {
      throw Error(texts::kPngWriteFailed + SystemReason(errno != 0 ? errno : EIO));
    }
  }

 private:
  template <typename Step>
  void Run(Step&& step) {
    errno = 0;  // so a write failure's reason is not confused with an old one
    if (Guarded(png_, step)) return;
    // The library's own writer fails only on a short write to the stream.
    if (std::ferror(out_)) {
      const int error_number = failure_.error_number != 0 ? failure_.error_number : EIO;
      throw Error(texts::kPngWriteFailed + SystemReason(error_number));
    }
    throw Error(texts::kPngCompressFailed + failure_.message);
  }

  std::FILE* out_;
  Failure failure_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::string mask_record_;
  bool has_masks_ = false;
};

}  // namespace

std::unique_ptr<ImageSink> MakePngSink(std::FILE* out) { return std::make_unique<PngSink>(out); }

void WritePng(const Bitmap24& image, std::FILE* out) {
  PngSink sink(out);
  sink.Begin(image.width(), image.height());
  sink.WriteRows(image, image.height());
  sink.Finish();
}

}  // namespace orvantis
