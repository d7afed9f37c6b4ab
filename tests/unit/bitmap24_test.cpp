/*
 * Checks the layout of a 24-bit picture in memory, the sizes it refuses, and the copying of blocks
 * between pictures and within one. The copy tests fill pictures with pixels that carry their own
 * picture number and position, then work out for each destination pixel which mark it should hold.
 * A wrong offset, a missed clip or a row overwritten too early therefore shows at the exact pixel.
 */
#include "base/bitmap24.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/error.h"
#include "fake_engine.h"

namespace orvantis {
namespace {

using testing::Bgr;
using testing::PixelAt;
using testing::SetPixel;

constexpr Bgr kWhite{0xFF, 0xFF, 0xFF};

// Every pixel distinct within the small pictures used here.
Bgr Marked(int picture, int x, int y) { return {uint8_t(x), uint8_t(y), uint8_t(picture)}; }

// Coordinates go into single bytes, so marks stay distinct only while width and height are at most
// 256.
Bitmap24 MarkedPicture(int picture, int width, int height) {
  Bitmap24 image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) SetPixel(image, x, y, Marked(picture, x, y));
  }
  return image;
}

TEST(Bitmap24, NewPictureIsWhiteWithZeroPaddingAndFourByteRows) {
  struct Case {
    int width;
    size_t stride;
  };
  // A row takes three bytes per pixel, rounded up to a multiple of four: width 5 needs 15 bytes
  // and gets 16, while width 4 needs 12 and gets no padding.
  for (const Case& c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}}) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    const Bitmap24 image(c.width, 3);
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(image.stride(), c.stride);
    EXPECT_EQ(Bitmap24::StrideFor(c.width), c.stride);
    for (int y = 0; y < 3; ++y) {
      // Rows lie one stride apart with row 0 at the lowest address.
      EXPECT_EQ(image.row(y) - image.row(0), ptrdiff_t(c.stride) * y);
      for (int x = 0; x < c.width; ++x) EXPECT_EQ(PixelAt(image, x, y), kWhite);
      for (size_t i = size_t(c.width) * 3; i < c.stride; ++i) {
        EXPECT_EQ(image.row(y)[i], 0) << "padding byte " << i << " of row " << y;
      }
    }
  }
}

TEST(Bitmap24, RefusesUnusableSizesWithAChineseText) {
  struct Case {
    int width;
    int height;
  };
  // INT_MAX squared overflows what new[] may allocate: refused before asking.
  for (const Case& c :
       {Case{0, 10}, Case{10, 0}, Case{-1, 10}, Case{10, -5}, Case{INT_MAX, INT_MAX}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    try {
      Bitmap24 image(c.width, c.height);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      // Chinese text: starts with a multi-byte UTF-8 character.
      EXPECT_GE(static_cast<unsigned char>(error.what()[0]), 0xE0) << error.what();
    }
  }
}

TEST(Bitmap24, CopyBlockClipsToBothPictures) {
  constexpr int kSourceW = 7, kSourceH = 5, kDestW = 6, kDestH = 4;
  struct Case {
    const char* name;
    int source_x, source_y, dest_x, dest_y, width, height;
  };
  // With the negative destination -2, -1, the first two columns and the first row of the block
  // fall outside, so pixel 0,0 receives source pixel 2,1 and a 3 by 3 area is copied. A negative
  // source instead leaves the destination's first columns and rows as they were.
  const Case cases[] = {
      {"inside", 1, 1, 2, 1, 3, 2},
      {"whole source onto larger block", 0, 0, 0, 0, 100, 100},
      {"past right and bottom of destination", 0, 0, 4, 3, 5, 5},
      {"past right and bottom of source", 5, 3, 0, 0, 5, 5},
      {"negative destination", 0, 0, -2, -1, 5, 4},
      {"negative source", -3, -2, 0, 0, 5, 4},
      {"both negative", -1, -2, -2, -1, 6, 6},
      {"entirely left of destination", 0, 0, -10, 0, 5, 5},
      {"entirely below source", 0, 9, 0, 0, 5, 5},
      {"empty block", 0, 0, 0, 0, 0, 3},
      {"negative size", 0, 0, 0, 0, -3, 3},
      {"huge coordinates", 0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {"huge negative coordinates", INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX},
  };
  const Bitmap24 source = MarkedPicture(1, kSourceW, kSourceH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap24 dest = MarkedPicture(2, kDestW, kDestH);
    dest.CopyBlock(source, c.source_x, c.source_y, c.dest_x, c.dest_y, c.width, c.height);
    for (int y = 0; y < kDestH; ++y) {
      for (int x = 0; x < kDestW; ++x) {
        // In 64 bits no sum or difference of these int values can overflow, even for the cases at
        // INT_MAX and INT_MIN.
        const int64_t i = int64_t(x) - c.dest_x, j = int64_t(y) - c.dest_y;
        const int64_t sx = c.source_x + i, sy = c.source_y + j;
        const bool copied = i >= 0 && j >= 0 && i < c.width && j < c.height && sx >= 0 && sy >= 0 &&
                            sx < kSourceW && sy < kSourceH;
        const Bgr expected = copied ? Marked(1, int(sx), int(sy)) : Marked(2, x, y);
        ASSERT_EQ(PixelAt(dest, x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST(Bitmap24, CopyBlockWithinOnePictureCopiesTheOriginalPixels) {
  struct Case {
    int source_y, dest_y;
  };
  // Overlapping both ways: rows must be read before they are overwritten.
  for (const Case& c : {Case{0, 2}, Case{2, 0}}) {
    SCOPED_TRACE(std::to_string(c.source_y) + " -> " + std::to_string(c.dest_y));
    Bitmap24 image = MarkedPicture(3, 6, 8);
    // Rows 0 to 4 go to rows 2 to 6 in the first case: copied from the top, row 0 would overwrite
    // row 2 before it is read, so the copy must start at the bottom. In the second case, rows 2 to
    // 6 going to 0 to 4, the reverse holds.
    image.CopyBlock(image, 1, c.source_y, 2, c.dest_y, 4, 5);
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(PixelAt(image, 2 + i, c.dest_y + j), Marked(3, 1 + i, c.source_y + j));
      }
    }
  }
}

}  // namespace
}  // namespace orvantis
