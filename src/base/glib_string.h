#pragma once

#include <glib.h>

#include <memory>
#include <string>

namespace orvantis {

// Copies a string GLib handed over to the caller (g_path_get_dirname,
// g_filename_to_uri, ...) and frees it; "" for a null result. The one
// converter from a GLib string to std::string.
inline std::string TakeGlibString(gchar* owned) {
  g_autofree gchar* held = owned;
  return held ? std::string(held) : std::string();
}

// Owns a string GLib hands over, for code not yet written with g_autofree.
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};
using GlibString = std::unique_ptr<gchar, GFree>;

}  // namespace orvantis
