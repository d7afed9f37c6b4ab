#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

// The IJG headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/texts.h"
#include "picture/image_file.h"

namespace orvantis {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return. A C++ exception must not unwind through the library's C frames,
// so error_exit jumps back to the setjmp in Guarded() and the sink throws
// from there.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  int error_number;  // errno at the moment of the error, for write failures
  char message[JMSG_LENGTH_MAX];
};

void ExitWithJump(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  manager->error_number = errno;
  (*cinfo->err->format_message)(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings would go to stderr; a page picture has nothing useful to warn about.
void IgnoreMessage(j_common_ptr) {}

// Runs one step of library calls; false when the library failed. `step`
// must hold only trivially destructible objects, which the jump skips.
template <typename Step>
bool Guarded(ErrorManager& manager, Step&& step) {
  if (setjmp(manager.jump)) return false;
  step();
  return true;
}

class JpegSink final : public ImageSink {
 public:
  JpegSink(std::FILE* out, int quality) : out_(out), quality_(quality) {
    cinfo_.err = jpeg_std_error(&manager_.base);
    manager_.base.error_exit = ExitWithJump;
    manager_.base.output_message = IgnoreMessage;
    Run([&] { jpeg_create_compress(&cinfo_); });
  }
  ~JpegSink() override { jpeg_destroy_compress(&cinfo_); }

  void SetMasks(const std::vector<PictureMask>& masks) override {
    mask_comment_ = std::string(kMaskRecordKeyword) + " " + MaskRecordJson(masks);
    has_masks_ = true;
  }

  void Begin(int width, int height) override {
    CheckImageSize(width, height, ImageFormat::kJpeg);
    // A comment holds at most 65533 bytes; a record of kMaxMasks masks of a
    // picture a JPEG can hold takes less.
    if (has_masks_ && mask_comment_.size() > 65533) throw Error(texts::kJpegCompressFailed);
    Run([&] {
      jpeg_stdio_dest(&cinfo_, out_);
      cinfo_.image_width = JDIMENSION(width);
      cinfo_.image_height = JDIMENSION(height);
      cinfo_.input_components = 3;
      // The page picture stores blue, green, red; libjpeg-turbo reads that
      // order itself and the file is the same as from red, green, blue rows.
      cinfo_.in_color_space = JCS_EXT_BGR;
      jpeg_set_defaults(&cinfo_);
      jpeg_set_quality(&cinfo_, quality_, TRUE);
      // Defaults give a baseline file; that stays so every viewer can open it.
      jpeg_start_compress(&cinfo_, TRUE);
      if (has_masks_) {
        jpeg_write_marker(&cinfo_, JPEG_COM, reinterpret_cast<const JOCTET*>(mask_comment_.data()),
                          unsigned(mask_comment_.size()));
      }
    });
  }

  void WriteRows(const Bitmap24& band, int count) override {
    Run([&] {
      for (int y = 0; y < count && cinfo_.next_scanline < cinfo_.image_height; ++y) {
        // libjpeg only reads the row; its API just lacks the const.
        JSAMPROW row = const_cast<JSAMPLE*>(band.row(y));
        jpeg_write_scanlines(&cinfo_, &row, 1);
      }
    });
  }

  void Finish() override {
    Run([&] { jpeg_finish_compress(&cinfo_); });
    // The library flushes and checks the stream at the end; this catches a
    // failure it could not see.
    if (std::ferror(out_)) throw Error(texts::kJpegWriteFailed + SystemReason(EIO));
  }

 private:
  template <typename Step>
  void Run(Step&& step) {
    errno = 0;  // so a write failure's reason is not confused with an old one
    if (Guarded(manager_, step)) return;
    if (manager_.base.msg_code == JERR_FILE_WRITE) {
      const int error_number = manager_.error_number != 0 ? manager_.error_number : EIO;
      throw Error(texts::kJpegWriteFailed + SystemReason(error_number));
    }
    throw Error(std::string(texts::kJpegCompressFailed) + manager_.message);
  }

  std::FILE* out_;

  int quality_;
  ErrorManager manager_;
  jpeg_compress_struct cinfo_;
  std::string mask_comment_;
  bool has_masks_ = false;
};

}  // namespace

std::unique_ptr<ImageSink> MakeJpegSink(std::FILE* out, int quality) {
  return std::make_unique<JpegSink>(out, quality);
}

void WriteJpeg(const Bitmap24& image, std::FILE* out) {
  JpegSink sink(out, kJpegQuality);
  sink.Begin(image.width(), image.height());
  sink.WriteRows(image, image.height());
  sink.Finish();
}

}  // namespace orvantis
