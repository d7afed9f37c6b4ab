#pragma once

#include <cairo.h>

#include "base/bitmap24.h"

namespace orvantis {

// Converts an engine snapshot (a cairo image surface, in device pixels) into
// a tile of our own format with a frame of `inset` pixels around the content.
// This is the one place that knows the snapshot's surface format.
Bitmap24 BitmapFromSurface(cairo_surface_t* surface, int inset);

}  // namespace orvantis
