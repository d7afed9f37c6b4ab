#include "picture/image_reader.h"

// clang-format off: stdio before the decoders' headers, which use FILE.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
// clang-format on
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/file_checks.h"
#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// Wider pictures are refused: a row of them is already 3 MB.
constexpr int kMaxWidth = 1 << 20;
// Bytes of BMP rows read at once.
constexpr size_t kBmpChunkBytes = 1 << 20;
// What a JPEG decoder may hold. A file of several scans (progressive) is
// decoded only once all of it is in memory, as coefficients of 2 bytes a
// sample; one of a single scan needs a few rows. Beyond this the file is
// refused before the decoder allocates: two pictures are read at once, each
// by two readers, and a lying header must not cost gigabytes.
constexpr uint64_t kJpegMemoryLimit = uint64_t(512) << 20;
// The largest ancillary chunk libpng may inflate (text, colour profile).
constexpr png_alloc_size_t kPngChunkLimit = 8 << 20;

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
  throw Error(FormatText(texts::kPictureReadFailed, {{"file", path}}) + reason);
}

// A picture with more than one mask record, or one that cannot be read.
std::string BadMaskRecord() {
  return FormatText(texts::kBadMaskRecord, {{"max", std::to_string(kMaxMasks)}});
}

void CheckSize(const std::string& path, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || height > INT32_MAX) FailOpen(path, texts::kBadPictureSize);
  if (width > kMaxWidth) {
    FailOpen(path, FormatText(texts::kPictureTooWide, {{"max", std::to_string(kMaxWidth)}}));
  }
}

uint32_t Le32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint16_t Le16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

// Closes the descriptor however the reader's construction ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Rows are read in chunks with positioned reads, so a bottom-up file (the
// usual order) is read from its end towards its start without seeking back
// row by row.
class BmpReader final : public ImageReader {
 public:
  BmpReader(const std::string& path, Descriptor&& file, int width, int height, bool bottom_up,
            int bytes_per_pixel, uint64_t data_offset, const int shifts[3],
            std::vector<PictureMask> masks)
      : ImageReader(path, width, height, std::move(masks)),
        fd_(std::exchange(file.fd, -1)),
        bottom_up_(bottom_up),
        bytes_per_pixel_(bytes_per_pixel),
        stride_((size_t(width) * size_t(bytes_per_pixel) + 3) & ~size_t(3)),
        data_offset_(data_offset),
        chunk_rows_(int(std::max<size_t>(1, kBmpChunkBytes / stride_))) {
    std::copy(shifts, shifts + 3, shifts_);
  }
  ~BmpReader() override { close(fd_); }

 protected:
  void ReadNextRow(uint8_t* rgb) override {
    const int y = rows_read();
    if (y >= chunk_first_ + chunk_count_) LoadChunk(y);
    // The chunk holds the file's rows in file order.
    const int in_chunk = bottom_up_ ? chunk_count_ - 1 - (y - chunk_first_) : y - chunk_first_;
    const uint8_t* row = chunk_.data() + stride_ * size_t(in_chunk);
    const int w = width();
    if (bytes_per_pixel_ == 3) {
      for (int x = 0; x < w; ++x, row += 3, rgb += 3) {
        rgb[0] = row[2];
        rgb[1] = row[1];
        rgb[2] = row[0];
      }
    } else {
      for (int x = 0; x < w; ++x, row += 4, rgb += 3) {
        const uint32_t pixel = Le32(row);
        for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(pixel >> shifts_[c]);
      }
    }
  }

 private:
  void LoadChunk(int first) {
    chunk_first_ = first;
    chunk_count_ = std::min(chunk_rows_, height() - first);
    // The file row of the chunk's first byte.
    const int64_t file_row = bottom_up_ ? int64_t(height()) - first - chunk_count_ : first;
    size_t size = stride_ * size_t(chunk_count_);
    chunk_.resize(size);
    uint8_t* at = chunk_.data();
    off_t offset = off_t(data_offset_ + uint64_t(file_row) * stride_);
    while (size > 0) {
      const ssize_t got = pread(fd_, at, size, offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(SystemReason(errno));
      if (got == 0) Fail(texts::kPictureCutShort);
      at += got;
      size -= size_t(got);
      offset += got;
    }
  }

  int fd_;
  bool bottom_up_;
  int bytes_per_pixel_;
  size_t stride_;
  uint64_t data_offset_;
  int chunk_rows_;
  int shifts_[3] = {16, 8, 0};
  std::vector<uint8_t> chunk_;
  int chunk_first_ = 0;
  int chunk_count_ = 0;
};

// The masks in the side file of the BMP at `path` (MaskSidePath): none
// without one, refused when it cannot be read or is no record.
std::vector<PictureMask> ReadMaskSideFile(const std::string& path, int width, int height) {
  std::string reason;
  int error_number = 0;
  Descriptor side;
  side.fd = OpenRegularFile(MaskSidePath(path), &reason, &error_number);
  if (side.fd < 0) {
    if (error_number == ENOENT) return {};
    FailOpen(path, BadMaskRecord() + "：" + reason);
  }
  // One byte more than a record may have tells one that is too long.
  std::string record(kMaxMaskRecordBytes + 1, '\0');
  size_t size = 0;
  while (size < record.size()) {
    const ssize_t got = read(side.fd, record.data() + size, record.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailOpen(path, SystemReason(errno));
    if (got == 0) break;
    size += size_t(got);
  }
  record.resize(size);
  try {
    return ParseMaskRecord(record, width, height);
  } catch (const Error& error) {
    FailOpen(path, error.what());
  }
}

std::unique_ptr<ImageReader> OpenBmp(const std::string& path, int fd) {
  Descriptor file;
  file.fd = fd;
  uint8_t header[70] = {};
  const ssize_t got = pread(file.fd, header, sizeof header, 0);
  if (got < 0) FailOpen(path, SystemReason(errno));
  const uint32_t info_size = got >= 18 ? Le32(header + 14) : 0;
  if (got < 54 || info_size < 40)
    FailOpen(path, got < 54 ? texts::kPictureCutShort : texts::kBmpNotSupported);
  const uint64_t data_offset = Le32(header + 10);
  const int64_t width = int32_t(Le32(header + 18));
  const int64_t signed_height = int32_t(Le32(header + 22));
  const int bits = Le16(header + 28);
  const uint32_t compression = Le32(header + 30);
  // Red, green and blue's places in a 32-bit pixel: the usual ones, or
  // those of the masks of a bit-fields file when each is a whole byte.
  int shifts[3] = {16, 8, 0};
  bool supported = (bits == 24 && compression == 0) || (bits == 32 && compression == 0);
  if (bits == 32 && compression == 3 && got >= 66) {
    supported = true;
    for (int c = 0; c < 3; ++c) {
      const uint32_t mask = Le32(header + 54 + 4 * c);
      int shift = 0;
      while (shift < 32 && ((mask >> shift) & 1) == 0) ++shift;
      if (shift > 24 || mask != 0xFFu << shift) supported = false;
      shifts[c] = shift;
    }
  }
  if (!supported) FailOpen(path, texts::kBmpNotSupported);
  const int64_t height = signed_height < 0 ? -signed_height : signed_height;
  CheckSize(path, width, height);
  const int bytes_per_pixel = bits / 8;
  const uint64_t stride = (uint64_t(width) * uint64_t(bytes_per_pixel) + 3) & ~uint64_t(3);
  struct stat status;
  if (fstat(file.fd, &status) != 0) FailOpen(path, SystemReason(errno));
  if (data_offset + stride * uint64_t(height) > uint64_t(status.st_size)) {
    FailOpen(path, texts::kPictureCutShort);
  }
  std::vector<PictureMask> masks = ReadMaskSideFile(path, int(width), int(height));
  return std::make_unique<BmpReader>(path, std::move(file), int(width), int(height),
                                     signed_height > 0, bytes_per_pixel, data_offset, shifts,
                                     std::move(masks));
}

// libjpeg and libpng report a fatal error by jumping back to the setjmp of
// the library call under way; a C++ exception must not unwind through their
// C frames. So every call runs in Guarded(), whose step holds only trivially
// destructible objects, and the failure is thrown from there.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool cut_short = false;
  char message[JMSG_LENGTH_MAX] = {};
  // The comments that hold a mask record (picture_masks.h): the first's
  // record, and how many there were.
  std::string mask_record;
  int mask_records = 0;
};

// The mask record's comment starts so.
const std::string& MaskCommentPrefix() {
  static const std::string prefix = std::string(kMaskRecordKeyword) + " ";
  return prefix;
}

// Reads a comment marker, keeping only a mask record's text: a file may
// hold any number of comments, and the library would keep them all. A
// comment is at most 65533 bytes, read byte by byte from the source; a
// failure jumps out through the error manager as every library call does.
boolean ReadComment(j_decompress_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  jpeg_source_mgr* source = info->src;
  const auto next = [info, source] {
    if (source->bytes_in_buffer == 0) (*source->fill_input_buffer)(info);
    --source->bytes_in_buffer;
    return int(*source->next_input_byte++);
  };
  const int high = next();
  const int length = (high << 8 | next()) - 2;
  const std::string& prefix = MaskCommentPrefix();
  bool ours = length >= int(prefix.size());
  if (ours) ++errors->mask_records;
  const bool kept = ours && errors->mask_records == 1;
  for (int i = 0; i < length; ++i) {
    const int byte = next();
    if (i < int(prefix.size())) {
      if (ours && byte != uint8_t(prefix[size_t(i)])) {
        ours = false;
        --errors->mask_records;
      }
    } else if (ours && kept) {
      errors->mask_record.push_back(char(byte));
    }
  }
  if (!ours && kept) errors->mask_record.clear();
  return TRUE;
}

class JpegReader final : public ImageReader {
 public:
  JpegReader(const std::string& path, std::FILE* file, jpeg_decompress_struct* info,
             JpegErrors* errors, std::vector<PictureMask> masks)
      : ImageReader(path, int(info->output_width), int(info->output_height), std::move(masks)),
        file_(file),
        info_(info),
        errors_(errors) {}
  ~JpegReader() override {
    jpeg_destroy_decompress(info_);
    delete info_;
    delete errors_;
    std::fclose(file_);
  }

  // Runs `step` on the library; on failure, throws the file's error.
  template <typename Step>
  static void Guarded(const std::string& path, JpegErrors* errors, Step&& step) {
    if (setjmp(errors->jump)) {
      FailOpen(path, errors->cut_short ? std::string(texts::kPictureCutShort)
                                       : texts::kBadPictureData + std::string(errors->message));
    }
    step();
  }

 protected:
  void ReadNextRow(uint8_t* rgb) override {
    Guarded(path(), errors_, [&] {
      JSAMPROW row = rgb;
      jpeg_read_scanlines(info_, &row, 1);
    });
  }

 private:
  std::FILE* file_;
  jpeg_decompress_struct* info_;
  JpegErrors* errors_;
};

// Refuses a file of several scans whose coefficients would not fit in
// kJpegMemoryLimit: each component's 8 x 8 blocks, 128 bytes each.
void CheckJpegMemory(const std::string& path, jpeg_decompress_struct* info) {
  if (!jpeg_has_multiple_scans(info)) return;
  uint64_t bytes = 0;
  for (int c = 0; c < info->num_components; ++c) {
    const jpeg_component_info& component = info->comp_info[c];
    bytes += uint64_t(component.width_in_blocks) * component.height_in_blocks * sizeof(JBLOCK);
  }
  if (bytes > kJpegMemoryLimit) {
    FailOpen(path, FormatText(texts::kJpegTooLargeForRows,
                              {{"needed", std::to_string(bytes >> 20)},
                               {"limit", std::to_string(kJpegMemoryLimit >> 20)}}));
  }
}

std::unique_ptr<ImageReader> OpenJpeg(const std::string& path, std::FILE* file) {
  auto* errors = new JpegErrors;
  auto* info = new jpeg_decompress_struct;
  info->err = jpeg_std_error(&errors->base);
  errors->base.error_exit = [](j_common_ptr common) {
    auto* self = reinterpret_cast<JpegErrors*>(common->err);
    common->err->format_message(common, self->message);
    std::longjmp(self->jump, 1);
  };
  // Warnings are not printed. Data that ends before the picture does is
  // the one that matters, at the file's end or at a marker: the library
  // would fill the rest in grey or black and call it read.
  errors->base.emit_message = [](j_common_ptr common, int level) {
    auto* self = reinterpret_cast<JpegErrors*>(common->err);
    const int code = common->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
      self->cut_short = true;
      std::longjmp(self->jump, 1);
    }
  };
  jpeg_create_decompress(info);
  // Owns the library's state from here, so that every failure frees it.
  const auto release = [&] {
    jpeg_destroy_decompress(info);
    delete info;
    delete errors;
    std::fclose(file);
  };
  std::vector<PictureMask> masks;
  try {
    JpegReader::Guarded(path, errors, [&] {
      jpeg_stdio_src(info, file);
      jpeg_set_marker_processor(info, JPEG_COM, ReadComment);
      jpeg_read_header(info, TRUE);
    });
    // Before the decoder allocates anything for the picture's size.
    CheckSize(path, info->image_width, info->image_height);
    CheckJpegMemory(path, info);
    info->mem->max_memory_to_use = long(kJpegMemoryLimit);
    JpegReader::Guarded(path, errors, [&] {
      info->out_color_space = JCS_RGB;
      jpeg_start_decompress(info);
    });
    CheckSize(path, info->output_width, info->output_height);
    if (errors->mask_records > 1) FailOpen(path, BadMaskRecord());
    if (errors->mask_records == 1) {
      try {
        masks =
            ParseMaskRecord(errors->mask_record, int(info->output_width), int(info->output_height));
      } catch (const Error& error) {
        FailOpen(path, error.what());
      }
    }
  } catch (...) {
    release();
    throw;
  }
  return std::make_unique<JpegReader>(path, file, info, errors, std::move(masks));
}

struct PngFailure {
  char message[200] = {};
};

class PngReader final : public ImageReader {
 public:
  PngReader(const std::string& path, std::FILE* file, png_structp png, png_infop info,
            PngFailure* failure, std::vector<PictureMask> masks)
      : ImageReader(path, int(png_get_image_width(png, info)), int(png_get_image_height(png, info)),
                    std::move(masks)),
        file_(file),
        png_(png),
        info_(info),
        failure_(failure) {}
  ~PngReader() override {
    png_destroy_read_struct(&png_, &info_, nullptr);
    delete failure_;
    std::fclose(file_);
  }

  template <typename Step>
  static void Guarded(const std::string& path, std::FILE* file, png_structp png,
                      PngFailure* failure, Step&& step) {
    if (setjmp(png_jmpbuf(png))) {
      FailOpen(path, std::feof(file) ? std::string(texts::kPictureCutShort)
                                     : texts::kBadPictureData + std::string(failure->message));
    }
    step();
  }

 protected:
  void ReadNextRow(uint8_t* rgb) override {
    Guarded(path(), file_, png_, failure_, [&] { png_read_row(png_, rgb, nullptr); });
  }

 private:
  std::FILE* file_;
  png_structp png_;
  png_infop info_;
  PngFailure* failure_;
};

std::unique_ptr<ImageReader> OpenPng(const std::string& path, std::FILE* file) {
  auto* failure = new PngFailure;
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, failure,
      [](png_structp self, png_const_charp message) {
        auto* out = static_cast<PngFailure*>(png_get_error_ptr(self));
        std::snprintf(out->message, sizeof out->message, "%s", message ? message : "");
        png_longjmp(self, 1);
      },
      [](png_structp, png_const_charp) {});
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const auto release = [&] {
    png_destroy_read_struct(&png, &info, nullptr);
    delete failure;
    std::fclose(file);
  };
  if (info == nullptr) {
    release();
    FailOpen(path, texts::kOutOfMemory);
  }
  int interlace = PNG_INTERLACE_NONE;
  std::vector<PictureMask> masks;
  try {
    PngReader::Guarded(path, file, png, failure, [&] {
      png_init_io(png, file);
      png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
      png_set_chunk_malloc_max(png, kPngChunkLimit);
      png_read_info(png, info);
    });
    // Before the library allocates its row buffers for the picture's width.
    CheckSize(path, png_get_image_width(png, info), png_get_image_height(png, info));
    PngReader::Guarded(path, file, png, failure, [&] {
      interlace = png_get_interlace_type(png, info);
      // Whatever the file holds becomes 8-bit red, green, blue.
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
      png_read_update_info(png, info);
    });
    if (interlace != PNG_INTERLACE_NONE) FailOpen(path, texts::kPngInterlacedNotSupported);
    // The text chunks before the picture's data, which is where a capture
    // writes its mask record; libpng has read them with the header.
    png_textp texts_read = nullptr;
    const int count = png_get_text(png, info, &texts_read, nullptr);
    const png_text* record = nullptr;
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(texts_read[i].key, kMaskRecordKeyword) != 0) continue;
      if (record != nullptr) FailOpen(path, BadMaskRecord());
      record = &texts_read[i];
    }
    if (record != nullptr) {
      try {
        masks = ParseMaskRecord(record->text != nullptr ? record->text : "",
                                int(png_get_image_width(png, info)),
                                int(png_get_image_height(png, info)));
      } catch (const Error& error) {
        FailOpen(path, error.what());
      }
    }
  } catch (...) {
    release();
    throw;
  }
  return std::make_unique<PngReader>(path, file, png, info, failure, std::move(masks));
}

}  // namespace

void ImageReader::ReadRow(uint8_t* rgb) {
  if (rows_read_ >= height_) Fail(texts::kPictureCutShort);
  ReadNextRow(rgb);
  ++rows_read_;
}

void ImageReader::Fail(const std::string& reason) const { FailOpen(path_, reason); }

std::unique_ptr<ImageReader> OpenImageReader(const std::string& path) {
  std::string reason;
  Descriptor file;
  file.fd = OpenRegularFile(path, &reason);
  if (file.fd < 0) FailOpen(path, reason);
  uint8_t magic[8] = {};
  ssize_t got = pread(file.fd, magic, sizeof magic, 0);
  if (got < 0) FailOpen(path, SystemReason(errno));
  static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool png = got == 8 && std::memcmp(magic, kPngMagic, 8) == 0;
  const bool jpeg = got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
  if (png || jpeg) {
    std::FILE* stream = fdopen(file.fd, "rb");
    if (stream == nullptr) FailOpen(path, SystemReason(errno));
    file.fd = -1;
    return png ? OpenPng(path, stream) : OpenJpeg(path, stream);
  }
  if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') {
    return OpenBmp(path, std::exchange(file.fd, -1));
  }
  FailOpen(path, got < 2 ? std::string(texts::kPictureCutShort) : texts::kPictureUnknownFormat);
}

}  // namespace orvantis
