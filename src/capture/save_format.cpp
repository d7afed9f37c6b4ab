/*
 * Settles the path and format of a save together: a known extension in the typed name wins over
 * the filter's format, and otherwise the filter's extension is appended.
 */
#include "capture/save_format.h"

#include <glib.h>

#include <optional>

#include "base/glib_string.h"

namespace orvantis {

namespace {

// Lowercased first, so "PNG" and "png" match alike; an unknown extension gives nullopt.
std::optional<ImageFormat> FormatOfExtension(const std::string& extension) {
  const std::string key = TakeGlibString(g_ascii_strdown(extension.c_str(), -1));
  if (key == "png") return ImageFormat::kPng;
  if (key == "jpg" || key == "jpeg") return ImageFormat::kJpeg;
  if (key == "bmp") return ImageFormat::kBmp;
  return std::nullopt;
}

const char* ExtensionOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::kBmp:
      return "bmp";
    case ImageFormat::kJpeg:
      return "jpg";
    case ImageFormat::kPng:
      return "png";
  }
  return "png";
}

}  // namespace

SaveTarget ChooseSaveTarget(const std::string& typed_path, ImageFormat filter_format) {
  // Only the last path part is searched, so a dot in a folder's name is not taken for an
  // extension.
  const std::string name = TakeGlibString(g_path_get_basename(typed_path.c_str()));
  // A leading dot starts a hidden file's name, not an extension.
  const size_t dot = name.rfind('.');
  // "v1.2" has the unknown extension "2", so with the PNG filter it becomes "v1.2.png".
  if (dot != std::string::npos && dot > 0) {
    if (const std::optional<ImageFormat> typed = FormatOfExtension(name.substr(dot + 1))) {
      return {typed_path, *typed};
    }
  }
  // "page." gets "page.bmp", not "page..bmp".
  const bool ends_in_dot = !typed_path.empty() && typed_path.back() == '.';
  return {typed_path + (ends_in_dot ? "" : ".") + ExtensionOf(filter_format), filter_format};
}

}  // namespace orvantis
