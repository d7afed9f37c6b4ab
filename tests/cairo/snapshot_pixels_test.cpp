// The engine snapshot's conversion into a tile, on cairo surfaces made here:
// no display, no toolkit.
#include "browser/snapshot_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/error.h"

namespace orvantis {
namespace {

constexpr uint8_t kFrameGrey = 0xA0;

// A colour per pixel that tells both coordinates apart.
uint32_t SourcePixel(int x, int y) {
  // Pixel (2, 1) is 0xFF513403: red 2*40+1 = 81, green 1*50+2 = 52, blue 2^1 = 3. Red fits its
  // byte up to x = 6 and green up to y = 5; larger test surfaces would carry into the next
  // channel.
  return 0xFF000000u | uint32_t(x * 40 + 1) << 16 | uint32_t(y * 50 + 2) << 8 | uint32_t(x ^ y);
}

struct Surface {
  cairo_surface_t* surface = nullptr;
  std::string data;  // backs surfaces made over our own rows
  // The body runs before the members are destroyed, so cairo lets go of the surface while the
  // bytes in `data` still exist.
  ~Surface() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// An image surface with the pattern written straight into its memory; with
// `stride_extra` its rows are longer than the pixels need.
void Fill(Surface& s, cairo_format_t format, int width, int height, int stride_extra) {
  // Three ARGB32 pixels with 16 extra bytes make rows of 12 + 16 = 28 bytes. Cairo wants strides
  // in multiples of four, so the extra must be one too.
  const int stride = cairo_format_stride_for_width(format, width) + stride_extra;
  // The filler stays in the bytes past each row's pixels, so a conversion that assumed tightly
  // packed rows would read it and fail the comparison.
  s.data.assign(size_t(stride) * size_t(height), '\x55');
  s.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s.data.data()),
                                                  format, width, height, stride);
  // Cairo requires a flush before its pixels are changed directly and mark_dirty afterwards, so
  // that it neither holds back drawing nor keeps stale contents.
  cairo_surface_flush(s.surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(s.data.data() + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) row[x] = SourcePixel(x, y);
  }
  cairo_surface_mark_dirty(s.surface);
}

struct Case {
  const char* name;
  cairo_format_t format;
  int width;
  int height;
  int stride_extra;
  int inset;
};

TEST(BitmapFromSurface, CopiesThePixelsInsideAFrame) {
  const Case cases[] = {
      {"ARGB32 with the view's frame", CAIRO_FORMAT_ARGB32, 5, 3, 0, 2},
      {"RGB24", CAIRO_FORMAT_RGB24, 5, 3, 0, 2},
      {"no frame", CAIRO_FORMAT_ARGB32, 4, 4, 0, 0},
      {"rows longer than the pixels", CAIRO_FORMAT_ARGB32, 3, 4, 16, 2},
      {"one pixel", CAIRO_FORMAT_RGB24, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface source;
    Fill(source, c.format, c.width, c.height, c.stride_extra);

    const Bitmap24 tile = BitmapFromSurface(source.surface, c.inset);

    // The inset counts on both sides: 5 x 3 pixels with inset 2 give a tile of 9 x 7.
    ASSERT_EQ(tile.width(), c.width + 2 * c.inset);
    ASSERT_EQ(tile.height(), c.height + 2 * c.inset);
    for (int y = 0; y < tile.height(); ++y) {
      for (int x = 0; x < tile.width(); ++x) {
        const uint8_t* got = tile.row(y) + size_t(x) * 3;
        // With inset 2, tile column 0 maps to -2, which is frame, and column 2 maps to source
        // column 0.
        const int sx = x - c.inset;
        const int sy = y - c.inset;
        uint8_t want[3] = {kFrameGrey, kFrameGrey, kFrameGrey};
        if (sx >= 0 && sx < c.width && sy >= 0 && sy < c.height) {
          const uint32_t pixel = SourcePixel(sx, sy);
          // Tile bytes run blue, green, red, so 0xFF513403 is expected as 03, 34, 51 and the alpha
          // is dropped.
          want[0] = uint8_t(pixel);
          want[1] = uint8_t(pixel >> 8);
          want[2] = uint8_t(pixel >> 16);
        }
        ASSERT_EQ(std::memcmp(got, want, 3), 0) << "at " << x << "," << y;
      }
    }
  }
}

TEST(BitmapFromSurface, RefusesSurfacesItCannotRead) {
  Surface a8;
  a8.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  Surface rgb16;
  rgb16.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, 4, 4);
  Surface recording;
  recording.surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  // Two image surfaces whose pixels are not 32 bits wide, and one surface that is no image at all.
  for (cairo_surface_t* surface : {a8.surface, rgb16.surface, recording.surface}) {
    try {
      BitmapFromSurface(surface, 2);
      // Reached only when nothing was thrown; an exception of another type escapes the catch and
      // fails the test as well.
      ADD_FAILURE() << "accepted a surface of type " << cairo_surface_get_type(surface)
                    << ", format " << cairo_image_surface_get_format(surface);
    } catch (const Error& error) {
      // The text is compared exactly, so rewording the message means changing it here too.
      EXPECT_STREQ(error.what(), "网页引擎返回的画面格式无法识别");
    }
  }
}

}  // namespace
}  // namespace orvantis
