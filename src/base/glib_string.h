#pragma once

#include <glib.h>

#include <memory>
#include <string>

namespace orvantis {

struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

// Owns a string that GLib hands over to the caller (g_path_get_dirname,
// g_filename_to_uri, ...) and frees it with g_free.
using GlibString = std::unique_ptr<gchar, GFree>;

// Copies a string GLib handed over and frees it; "" for a null result.
inline std::string TakeGlibString(gchar* owned) {
  const GlibString held(owned);
  return held ? std::string(held.get()) : std::string();
}

}  // namespace orvantis
