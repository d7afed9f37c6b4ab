#include "picture/save_format.h"

#include <glib.h>

#include <optional>

#include "base/glib_string.h"
#include "picture/image_formats.h"

namespace orvantis {

SaveTarget ChooseSaveTarget(const std::string& typed_path, ImageFormat filter_format) {
  const std::string name = TakeGlibString(g_path_get_basename(typed_path.c_str()));
  // A leading dot starts a hidden file's name, not an extension.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    if (const std::optional<ImageFormat> typed = FormatNamed(name.substr(dot + 1))) {
      return {typed_path, *typed};
    }
  }
  // "page." gets "page.bmp", not "page..bmp".
  const bool ends_in_dot = !typed_path.empty() && typed_path.back() == '.';
  return {typed_path + (ends_in_dot ? "" : ".") + FormatInfo(filter_format).name, filter_format};
}

}  // namespace orvantis
