#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string>

// The IJG headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/texts.h"
#include "capture/image_file.h"

namespace orvantis {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return. A C++ exception must not unwind through the library's C frames,
// so error_exit jumps back to Compress() and the caller throws from there.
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

// Holds only trivially destructible objects, so the longjmp skips no
// destructor. Returns false with `manager` filled in on failure.
bool Compress(const Bitmap24& image, std::FILE* out, ErrorManager& manager) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&manager.base);
  manager.base.error_exit = ExitWithJump;
  manager.base.output_message = IgnoreMessage;
  if (setjmp(manager.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }

  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = JDIMENSION(image.width());
  cinfo.image_height = JDIMENSION(image.height());
  cinfo.input_components = 3;
  // The page picture stores blue, green, red; libjpeg-turbo reads that order
  // itself and the file is the same as from red, green, blue rows.
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  // Defaults give a baseline file; that stays so every viewer can open it.
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg only reads the row; its API just lacks the const.
    JSAMPROW row = const_cast<JSAMPLE*>(image.row(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

void WriteJpeg(const Bitmap24& image, std::FILE* out) {
  CheckImageSize(image.width(), image.height(), ImageFormat::kJpeg);

  ErrorManager manager;
  errno = 0;  // so a write failure's reason is not confused with an old one
  if (!Compress(image, out, manager)) {
    if (manager.base.msg_code == JERR_FILE_WRITE) {
      const int error_number = manager.error_number != 0 ? manager.error_number : EIO;
      throw Error(texts::kJpegWriteFailed + SystemReason(error_number));
    }
    throw Error(std::string(texts::kJpegCompressFailed) + manager.message);
  }
  // The library flushes and checks the stream at the end; this catches a
  // failure it could not see.
  if (std::ferror(out)) throw Error(texts::kJpegWriteFailed + SystemReason(EIO));
}

}  // namespace orvantis
