#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture_masks.h"

namespace orvantis {

// A picture file read as a stream of rows, top to bottom, so that a picture
// of any height is read in the memory of a few rows. The file's format is
// known by its first bytes, not its name: BMP (24 or 32 bits, not
// compressed, either row order), JPEG (any libjpeg reads as red, green,
// blue) and PNG (any not interlaced; transparency is dropped).
class ImageReader {
 public:
  virtual ~ImageReader() = default;

  int width() const { return width_; }
  int height() const { return height_; }
  // The masks the file records (picture_masks.h), checked to lie within
  // the picture; none for most pictures.
  const std::vector<PictureMask>& masks() const { return masks_; }
  // The rows read so far.
  int rows_read() const { return rows_read_; }

  // Reads the next row into `rgb`, width() * 3 bytes of red, green, blue.
  // Throws Error (with the file's name) for a file that is cut short or
  // damaged, and when every row has been read.
  void ReadRow(uint8_t* rgb);

 protected:
  ImageReader(std::string path, int width, int height, std::vector<PictureMask> masks)
      : path_(std::move(path)), width_(width), height_(height), masks_(std::move(masks)) {}
  virtual void ReadNextRow(uint8_t* rgb) = 0;
  [[noreturn]] void Fail(const std::string& reason) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int width_;
  int height_;
  int rows_read_ = 0;
  std::vector<PictureMask> masks_;
};

// Opens the picture at `path` and reads its header and masks (a BMP's from
// its side file, when there is one). Throws Error naming the file when it
// cannot be opened, is no picture this reads or has a damaged mask record.
std::unique_ptr<ImageReader> OpenImageReader(const std::string& path);

}  // namespace orvantis
