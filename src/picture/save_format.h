#pragma once

// The file and format of a picture saved from the window's save dialog.

#include <string>

#include "picture/image_file.h"

namespace orvantis {

struct SaveTarget {
  std::string path;
  ImageFormat format;
};

// A typed extension of a known format (".png", ".jpg", ".jpeg", ".bmp", any
// case) decides the format, whatever filter is chosen, so the file holds
// what its name says. A name without an extension, or with one no format
// has, gets the chosen filter's format and its extension added.
SaveTarget ChooseSaveTarget(const std::string& typed_path, ImageFormat filter_format);

}  // namespace orvantis
