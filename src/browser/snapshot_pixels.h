#pragma once

#include <cairo.h>

#include "base/bitmap24.h"

namespace orvantis {

// Throws Error unless `surface` is an image surface of a format
// BitmapFromSurface converts; flushes it, so that its memory holds its
// pixels and may be read on another thread.
void CheckSnapshotSurface(cairo_surface_t* surface);

// Converts an engine snapshot (a cairo image surface, in device pixels) into
// a tile of our own format with a frame of `inset` pixels around the content.
// This is the one place that knows the snapshot's surface format.
Bitmap24 BitmapFromSurface(cairo_surface_t* surface, int inset);

}  // namespace orvantis
