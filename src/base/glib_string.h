#pragma once

#include <glib.h>

#include <string>

namespace orvantis {

// Copies a string GLib handed over to the caller (g_path_get_dirname,
// g_filename_to_uri, ...) and frees it; "" for a null result. The one
// converter from a GLib string to std::string.
inline std::string TakeGlibString(gchar* owned) {
  g_autofree gchar* held = owned;
  return held ? std::string(held) : std::string();
}

}  // namespace orvantis
