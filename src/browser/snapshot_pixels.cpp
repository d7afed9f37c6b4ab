#include "browser/snapshot_pixels.h"

#include <bit>
#include <cstring>

#include "base/error.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// The frame drawn around a view, as a sunken border would look.
constexpr uint8_t kFrameGrey = 0xA0;

}  // namespace

void CheckSnapshotSurface(cairo_surface_t* surface) {
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
    throw Error(texts::kSnapshotFormatUnknown);
  }
  cairo_surface_flush(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    throw Error(texts::kSnapshotFormatUnknown);
  }
}

Bitmap24 BitmapFromSurface(cairo_surface_t* surface, int inset) {
  CheckSnapshotSurface(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int source_stride = cairo_image_surface_get_stride(surface);
  const unsigned char* source = cairo_image_surface_get_data(surface);

  Bitmap24 tile(width + 2 * inset, height + 2 * inset);
  for (int y = 0; y < tile.height(); ++y) {
    if (y < inset || y >= inset + height) {
      std::memset(tile.row(y), kFrameGrey, size_t(tile.width()) * 3);
      continue;
    }
    uint8_t* out = tile.row(y);
    std::memset(out, kFrameGrey, size_t(inset) * 3);
    std::memset(out + size_t(inset + width) * 3, kFrameGrey, size_t(inset) * 3);
    // Native-endian 32-bit pixels: blue, green, red, alpha bytes on
    // little-endian machines. An opaque page makes premultiplication moot.
    const auto* in = reinterpret_cast<const uint32_t*>(source + size_t(y - inset) * source_stride);
    out += size_t(inset) * 3;
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Whole 4-byte stores, each next one overwriting the alpha byte: twice
      // as fast as byte by byte. The row's last pixel is left to the loop
      // below, so nothing is written past it.
      for (; x + 1 < width; ++x, out += 3) std::memcpy(out, &in[x], 4);
    }
    for (; x < width; ++x, out += 3) {
      const uint32_t pixel = in[x];
      out[0] = uint8_t(pixel);
      out[1] = uint8_t(pixel >> 8);
      out[2] = uint8_t(pixel >> 16);
    }
  }
  return tile;
}

}  // namespace orvantis
