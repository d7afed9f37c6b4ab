// The comparison of two pictures of a page: rows that moved are matched
// where they moved to, so that only what really changed is named, and the
// pictures are read from their files as they come, in any of the formats.
#include "compare/picture_compare.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/texts.h"
#include "compare/diff_picture.h"
#include "compare/picture_excerpts.h"
#include "page_picture.h"
#include "picture/image_file.h"
#include "picture/image_reader.h"
#include "png_decode.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::DecodePngBytes;
using testing::FillRgb;
using testing::kBannerHeight;
using testing::ReadBytes;
using testing::RenderPage;
using testing::TempDir;
using testing::TextLines;
using testing::WriteBytes;

constexpr int kWidth = 400;

struct ExpectedRegion {
  PictureRegion::Kind kind;
  PixelRect before;
  PixelRect after;
};

struct PairCase {
  const char* name;
  // Draws BEFORE and AFTER.
  std::function<Bitmap24()> before;
  std::function<Bitmap24()> after;
  ImageFormat before_format;
  ImageFormat after_format;
  std::vector<ExpectedRegion> regions;
  bool width_changed = false;
};

// The page of `lines` text lines with banner `banner` after line `at`.
std::vector<int> WithBanner(std::vector<int> lines, int at, int banner = -1) {
  lines.insert(lines.begin() + at, banner);
  return lines;
}

Bitmap24 WithBlock(Bitmap24 page, int left, int top, int width, int height) {
  FillRgb(page, left, top, width, height, 200, 40, 40);
  return page;
}

const std::vector<PairCase>& PairCases() {
  static const std::vector<PairCase> cases = {
      {"Identical",
       [] { return RenderPage(kWidth, TextLines(100)); },
       [] { return RenderPage(kWidth, TextLines(100)); },
       ImageFormat::kPng,
       ImageFormat::kPng,
       {}},
      {"BmpAgainstPng",
       [] { return RenderPage(kWidth, TextLines(100)); },
       [] { return RenderPage(kWidth, TextLines(100)); },
       ImageFormat::kBmp,
       ImageFormat::kPng,
       {}},
      {"JpegAgainstPng",
       [] { return RenderPage(kWidth, WithBanner(TextLines(100), 40)); },
       [] { return RenderPage(kWidth, WithBanner(TextLines(100), 40)); },
       ImageFormat::kJpeg,
       ImageFormat::kPng,
       {}},
      {"OneBlockChanged",
       [] { return RenderPage(kWidth, TextLines(100)); },
       [] { return WithBlock(RenderPage(kWidth, TextLines(100)), 100, 1000, 100, 60); },
       ImageFormat::kPng,
       ImageFormat::kPng,
       {{PictureRegion::kChanged, {100, 1000, 100, 60}, {100, 1000, 100, 60}}}},
      // 20,040 pixels: the band moves everything under it, and only the
      // block further down is a change.
      {"BandInsertedAndBlockChanged",
       [] { return RenderPage(kWidth, TextLines(835)); },
       [] {
         return WithBlock(RenderPage(kWidth, WithBanner(TextLines(835), 20)), 60, 12000, 100, 60);
       },
       ImageFormat::kPng,
       ImageFormat::kPng,
       {{PictureRegion::kInserted, {0, 480, kWidth, 0}, {0, 480, kWidth, kBannerHeight}},
        {PictureRegion::kChanged, {60, 12000 - kBannerHeight, 100, 60}, {60, 12000, 100, 60}}}},
      {"JpegBandInserted",
       [] { return RenderPage(kWidth, TextLines(100)); },
       [] { return RenderPage(kWidth, WithBanner(TextLines(100), 10)); },
       ImageFormat::kPng,
       ImageFormat::kJpeg,
       {{PictureRegion::kInserted, {0, 240, kWidth, 0}, {0, 240, kWidth, kBannerHeight}}}},
      {"RowsRemoved",
       [] { return RenderPage(kWidth, WithBanner(TextLines(100), 30)); },
       [] { return RenderPage(kWidth, TextLines(100)); },
       ImageFormat::kPng,
       ImageFormat::kBmp,
       {{PictureRegion::kRemoved, {0, 720, kWidth, kBannerHeight}, {0, 720, kWidth, 0}}}},
      {"LongerAtTheBottom",
       [] { return RenderPage(kWidth, TextLines(100)); },
       [] { return RenderPage(kWidth, WithBanner(TextLines(100), 100)); },
       ImageFormat::kPng,
       ImageFormat::kPng,
       {{PictureRegion::kInserted, {0, 2400, kWidth, 0}, {0, 2400, kWidth, kBannerHeight}}}},
      // A banner replaced by another of the same height: changed, in place.
      {"BannerReplaced",
       [] { return RenderPage(kWidth, WithBanner(TextLines(60), 30, -1)); },
       [] { return RenderPage(kWidth, WithBanner(TextLines(60), 30, -2)); },
       ImageFormat::kPng,
       ImageFormat::kPng,
       {{PictureRegion::kChanged,
         {0, 720, kWidth, kBannerHeight},
         {0, 720, kWidth, kBannerHeight}}}},
      // The part both share is the same; the width alone differs.
      {"WidthChanged",
       [] { return RenderPage(kWidth, TextLines(100)); },
       [] { return RenderPage(kWidth - 40, TextLines(100)); },
       ImageFormat::kPng,
       ImageFormat::kPng,
       {},
       true},
  };
  return cases;
}

class ComparePairs : public ::testing::TestWithParam<size_t> {};

std::string Describe(const PictureRegion& region) {
  const auto rect = [](const PixelRect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height) + ")";
  };
  return std::string(RegionKindName(region.kind)) + " " + rect(region.before) + " -> " +
         rect(region.after);
}

TEST_P(ComparePairs, NamesExactlyTheRegionsThatChanged) {
  const PairCase& pair = PairCases()[GetParam()];
  TempDir dir;
  const std::string before = dir.File("before");
  const std::string after = dir.File("after");
  const Bitmap24 before_picture = pair.before();
  const Bitmap24 after_picture = pair.after();
  SaveImage(before_picture, before, pair.before_format);
  SaveImage(after_picture, after, pair.after_format);

  const PictureComparison result = ComparePictures(before, after);

  EXPECT_EQ(result.before_width, before_picture.width());
  EXPECT_EQ(result.before_height, before_picture.height());
  EXPECT_EQ(result.after_width, after_picture.width());
  EXPECT_EQ(result.after_height, after_picture.height());
  EXPECT_EQ(result.width_changed(), pair.width_changed);
  std::vector<std::string> found;
  for (const PictureRegion& region : result.regions) found.push_back(Describe(region));
  std::vector<std::string> expected;
  for (const ExpectedRegion& region : pair.regions) {
    expected.push_back(Describe({region.kind, region.before, region.after}));
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(result.same(), pair.regions.empty() && !pair.width_changed);
  if (pair.regions.empty()) {
    EXPECT_EQ(result.changed_pixels, 0u);
  }
  for (const ExpectedRegion& region : pair.regions) {
    if (region.kind == PictureRegion::kInserted) {
      EXPECT_GE(result.changed_pixels,
                uint64_t(region.after.width) * uint64_t(region.after.height));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ComparePairs, ::testing::Range(size_t(0), PairCases().size()),
                         [](const auto& test) {
                           return std::string(PairCases()[test.param].name);
                         });

TEST(ComparePictures, CountsEdgesOnlyWhenAsked) {
  // The same page drawn one pixel lower: as aligned rows the text's soft
  // edges do not move, but an encoding of it as JPEG blurs them.
  TempDir dir;
  SaveImage(RenderPage(kWidth, TextLines(40)), dir.File("a.png"), ImageFormat::kPng);
  SaveImage(RenderPage(kWidth, TextLines(40)), dir.File("a.jpg"), ImageFormat::kJpeg);
  EXPECT_TRUE(ComparePictures(dir.File("a.png"), dir.File("a.jpg")).same());
  CompareSettings strict;
  strict.include_antialiasing = true;
  strict.threshold = 4;
  const PictureComparison counted = ComparePictures(dir.File("a.png"), dir.File("a.jpg"), strict);
  EXPECT_FALSE(counted.same());
  EXPECT_GT(counted.changed_pixels, 0u);
}

TEST(ComparePictures, DiffPictureMarksChangesInsertionsAndRemovals) {
  TempDir dir;
  // BEFORE has banner 1 at line 5; AFTER has lost it and gained banner 2
  // at line 30, and a block changed at line 50.
  SaveImage(RenderPage(kWidth, WithBanner(TextLines(60), 5, -1)), dir.File("before.png"),
            ImageFormat::kPng);
  SaveImage(WithBlock(RenderPage(kWidth, WithBanner(TextLines(60), 30, -2)), 200, 1300, 40, 20),
            dir.File("after.png"), ImageFormat::kPng);
  CompareSettings settings;
  settings.diff_path = dir.File("diff.png");
  const PictureComparison result =
      ComparePictures(dir.File("before.png"), dir.File("after.png"), settings);
  ASSERT_EQ(result.regions.size(), 3u);

  const auto diff = DecodePngBytes(ReadBytes(settings.diff_path));
  ASSERT_TRUE(diff.ok);
  ASSERT_EQ(diff.width, kWidth);
  ASSERT_EQ(diff.height, 60 * 24 + kBannerHeight);
  const auto pixel = [&](int x, int y) {
    const uint8_t* at = &diff.rgb[(size_t(y) * kWidth + size_t(x)) * 3];
    return std::vector<int>{at[0], at[1], at[2]};
  };
  // Removed above line 5 of AFTER: a red line across.
  EXPECT_EQ(pixel(kWidth - 1, 5 * 24), (std::vector<int>{230, 0, 0}));
  // The inserted banner: green over everything.
  const std::vector<int> inserted = pixel(kWidth / 2, 30 * 24 + 10);
  EXPECT_GT(inserted[1], inserted[0]);
  EXPECT_GT(inserted[1], inserted[2]);
  // The changed block: red.
  EXPECT_EQ(pixel(210, 1310), (std::vector<int>{230, 0, 0}));
  // Unchanged: faded, so nothing darker than three quarters to white.
  for (int x = 0; x < kWidth; ++x) EXPECT_GE(pixel(x, 2 * 24 + 12)[0], 190);
}

TEST(ComparePictures, WritesNoDiffPictureForTheSamePictures) {
  TempDir dir;
  SaveImage(RenderPage(kWidth, TextLines(20)), dir.File("a.png"), ImageFormat::kPng);
  SaveImage(RenderPage(kWidth, TextLines(20)), dir.File("a.jpg"), ImageFormat::kJpeg);
  CompareSettings settings;
  settings.diff_path = dir.File("diff.png");
  EXPECT_TRUE(ComparePictures(dir.File("a.png"), dir.File("a.jpg"), settings).same());
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.jpg", "a.png"}));
}

// The thumbnails and region crops a report needs, made while the comparison
// reads the pictures, are exactly what reading each picture again for them
// gives: the same sizes and the same pixels, a changed region's crop cut to
// its own rows and columns (not the quiet rows read after it) and to
// kCropMaxRows, and no crop for a side without rows.
TEST(ComparePictures, ExcerptsMadeInThePassEqualThoseReadAgain) {
  const struct {
    const char* name;
    std::function<Bitmap24()> before;
    std::function<Bitmap24()> after;
  } cases[] = {
      // The two blocks make one region, its columns known only at its end.
      {"RemovedInsertedAndTwoBlocksAsOneRegion",
       [] { return RenderPage(kWidth, WithBanner(TextLines(150), 5, -1)); },
       [] {
         return WithBlock(
             WithBlock(RenderPage(kWidth, WithBanner(TextLines(150), 30, -2)), 150, 1330, 30, 10),
             300, 1335, 30, 10);
       }},
      {"ChangedRegionTallerThanACrop", [] { return RenderPage(kWidth, TextLines(120)); },
       [] { return WithBlock(RenderPage(kWidth, TextLines(120)), 10, 300, 50, 2100); }},
      {"Identical", [] { return RenderPage(kWidth, TextLines(40)); },
       [] { return RenderPage(kWidth, TextLines(40)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SaveImage(c.before(), dir.File("before.png"), ImageFormat::kPng);
    SaveImage(c.after(), dir.File("after.png"), ImageFormat::kPng);
    CompareSettings settings;
    settings.diff_path = dir.File("diff.png");
    settings.excerpts = {dir.File("b.png"), dir.File("a.png"), dir.File("d.png"), dir.File("b-r"),
                         dir.File("a-r")};
    const PictureComparison result =
        ComparePictures(dir.File("before.png"), dir.File("after.png"), settings);

    const auto same_pixels = [](const std::string& made, const std::string& again) {
      const auto m = DecodePngBytes(ReadBytes(made));
      const auto a = DecodePngBytes(ReadBytes(again));
      ASSERT_TRUE(m.ok) << made;
      ASSERT_TRUE(a.ok) << again;
      EXPECT_EQ(m.width, a.width) << made;
      EXPECT_EQ(m.height, a.height) << made;
      EXPECT_TRUE(m.rgb == a.rgb) << made;
    };
    for (const bool before : {true, false}) {
      SCOPED_TRACE(before ? "before" : "after");
      const ExcerptSizes& made = before ? result.before_excerpts : result.after_excerpts;
      std::vector<ExcerptCrop> crops;
      for (size_t i = 0; i < result.regions.size(); ++i) {
        const PictureRegion& region = result.regions[i];
        crops.push_back({before ? region.before : region.after,
                         dir.File("again-r" + std::to_string(i + 1) + ".png")});
      }
      const ExcerptSizes again = WritePictureExcerpts(dir.File(before ? "before.png" : "after.png"),
                                                      dir.File("again.png"), crops);
      EXPECT_EQ(made.thumbnail_width, again.thumbnail_width);
      EXPECT_EQ(made.thumbnail_height, again.thumbnail_height);
      same_pixels(dir.File(before ? "b.png" : "a.png"), dir.File("again.png"));
      ASSERT_EQ(made.crops.size(), result.regions.size());
      for (size_t i = 0; i < crops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made.crops[i], again.crops[i]);
        const std::string made_crop = CropPath(dir.File(before ? "b-r" : "a-r"), i);
        EXPECT_EQ(std::filesystem::exists(made_crop), std::filesystem::exists(crops[i].path));
        if (std::filesystem::exists(crops[i].path)) same_pixels(made_crop, crops[i].path);
        std::filesystem::remove(crops[i].path);
      }
    }
    if (result.same()) {
      EXPECT_EQ(result.diff_excerpts.thumbnail_width, 0);
      EXPECT_FALSE(std::filesystem::exists(dir.File("d.png")));
    } else {
      const ExcerptSizes again =
          WritePictureExcerpts(settings.diff_path, dir.File("again.png"), {});
      EXPECT_EQ(result.diff_excerpts.thumbnail_height, again.thumbnail_height);
      same_pixels(dir.File("d.png"), dir.File("again.png"));
    }
  }
}

// BEFORE and AFTER side by side, level where they show the same rows: a
// band removed from BEFORE faces a pale red gap, a band inserted in AFTER a
// pale green one, and the rows below both are each side's own rows again.
TEST(ComparePictures, SideBySideKeepsAlignedRowsLevel) {
  TempDir dir;
  // BEFORE: banner 1 at line 5. AFTER: without it, banner 2 at line 30.
  const Bitmap24 before = RenderPage(kWidth, WithBanner(TextLines(60), 5, -1));
  const Bitmap24 after = RenderPage(kWidth, WithBanner(TextLines(60), 30, -2));
  SaveImage(before, dir.File("before.png"), ImageFormat::kPng);
  SaveImage(after, dir.File("after.png"), ImageFormat::kPng);
  CompareSettings settings;
  settings.side_by_side_path = dir.File("sides.png");
  ComparePictures(dir.File("before.png"), dir.File("after.png"), settings);

  const auto sides = DecodePngBytes(ReadBytes(settings.side_by_side_path));
  ASSERT_TRUE(sides.ok);
  const int right = kWidth + SideBySidePicture::kGutter;
  ASSERT_EQ(sides.width, right + kWidth);
  ASSERT_EQ(sides.height, 60 * 24 + 2 * kBannerHeight);
  const auto got = [&](int x, int y) {
    const uint8_t* at = &sides.rgb[(size_t(y) * size_t(sides.width) + size_t(x)) * 3];
    return std::vector<int>{at[0], at[1], at[2]};
  };
  const auto of = [](const Bitmap24& picture, int x, int y) {
    const uint8_t* at = picture.row(y) + 3 * x;
    return std::vector<int>{at[2], at[1], at[0]};
  };
  const auto colour = [](const uint8_t* rgb) { return std::vector<int>{rgb[0], rgb[1], rgb[2]}; };
  const int removed = 5 * 24;                    // BEFORE's banner, from this row on
  const int inserted = 30 * 24 + kBannerHeight;  // AFTER's banner, below it in the picture
  const struct {
    int y;           // in the side-by-side picture
    int before_row;  // -1: a gap
    int after_row;
  } rows[] = {
      {10, 10, 10},
      {removed + 7, removed + 7, -1},
      {removed + kBannerHeight - 1, removed + kBannerHeight - 1, -1},
      {removed + kBannerHeight + 3, removed + kBannerHeight + 3, removed + 3},
      {inserted + 5, -1, 30 * 24 + 5},
      {inserted + kBannerHeight + 2, 30 * 24 + kBannerHeight + 2, 30 * 24 + kBannerHeight + 2},
      {sides.height - 1, before.height() - 1, after.height() - 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.y);
    for (int x : {0, 13, kWidth / 2, kWidth - 1}) {
      SCOPED_TRACE(x);
      EXPECT_EQ(got(x, row.y), row.before_row < 0 ? colour(SideBySidePicture::kInsertedGapRgb)
                                                  : of(before, x, row.before_row));
      EXPECT_EQ(got(right + x, row.y), row.after_row < 0 ? colour(SideBySidePicture::kRemovedGapRgb)
                                                         : of(after, x, row.after_row));
    }
    EXPECT_EQ(got(kWidth + 1, row.y), colour(SideBySidePicture::kGutterRgb));
  }
}

// Files that are no picture, or only part of one, are refused with the
// file's name, whichever side they are on.
TEST(ComparePictures, RefusesUnreadableAndCutShortFiles) {
  TempDir dir;
  const Bitmap24 page = RenderPage(kWidth, TextLines(30));
  SaveImage(page, dir.File("good.png"), ImageFormat::kPng);
  struct Case {
    const char* name;
    std::string bytes;  // empty: no such file
    const char* reason;
  };
  std::vector<Case> cases = {
      {"missing", "", nullptr},
      {"text.png", "these are not the bytes of a picture", texts::kPictureUnknownFormat},
      {"empty.bmp", std::string("BM"), texts::kPictureCutShort},
  };
  for (ImageFormat format : {ImageFormat::kBmp, ImageFormat::kJpeg, ImageFormat::kPng}) {
    const std::string whole = dir.File("whole");
    SaveImage(page, whole, format);
    const std::string bytes = ReadBytes(whole);
    cases.push_back(
        {FormatInfo(format).name, bytes.substr(0, bytes.size() / 2), texts::kPictureCutShort});
  }
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = dir.File(std::string("bad-") + test.name);
    if (!test.bytes.empty()) WriteBytes(path, test.bytes);
    for (bool bad_first : {true, false}) {
      try {
        ComparePictures(bad_first ? path : dir.File("good.png"),
                        bad_first ? dir.File("good.png") : path);
        ADD_FAILURE() << "read";
      } catch (const Error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(path), std::string::npos) << text;
        if (test.reason) {
          EXPECT_NE(text.find(test.reason), std::string::npos) << text;
        }
      }
    }
  }
}

// BMP files of other programs: 32 bits, top-down rows, bit fields.
std::string Bmp32(int width, int height, bool top_down, const uint32_t* masks,
                  const std::vector<uint32_t>& pixels) {
  std::string bytes;
  const auto put32 = [&](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(value >> shift));
  };
  const auto put16 = [&](uint16_t value) {
    bytes.push_back(char(value));
    bytes.push_back(char(value >> 8));
  };
  const uint32_t headers = 14 + 40 + (masks ? 12 : 0);
  bytes += "BM";
  put32(headers + uint32_t(width * height * 4));
  put32(0);
  put32(headers);
  put32(40);
  put32(uint32_t(width));
  put32(uint32_t(top_down ? -height : height));
  put16(1);
  put16(32);
  put32(masks ? 3 : 0);
  for (int i = 0; i < 5; ++i) put32(0);
  if (masks) {
    for (int i = 0; i < 3; ++i) put32(masks[i]);
  }
  for (int row = 0; row < height; ++row) {
    const int y = top_down ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) put32(pixels[size_t(y * width + x)]);
  }
  return bytes;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::unique_ptr<ImageReader> reader = OpenImageReader(path);
  std::vector<uint8_t> rgb(size_t(reader->width()) * size_t(reader->height()) * 3);
  for (int y = 0; y < reader->height(); ++y) {
    reader->ReadRow(&rgb[size_t(y) * size_t(reader->width()) * 3]);
  }
  return rgb;
}

TEST(ImageReader, ReadsOtherProgramsBmpAndPngLayouts) {
  TempDir dir;
  // Two rows of two pixels: red, green / blue, grey, as 0xAARRGGBB.
  const std::vector<uint32_t> argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};
  const std::vector<uint8_t> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128};
  WriteBytes(dir.File("bottom-up.bmp"), Bmp32(2, 2, false, nullptr, argb));
  WriteBytes(dir.File("top-down.bmp"), Bmp32(2, 2, true, nullptr, argb));
  // Red in the lowest byte: the same pixels with red and blue swapped.
  const uint32_t masks[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
  std::vector<uint32_t> abgr;
  for (uint32_t pixel : argb) {
    abgr.push_back((pixel & 0xFF00FF00) | (pixel & 0xFF) << 16 | (pixel >> 16 & 0xFF));
  }
  WriteBytes(dir.File("fields.bmp"), Bmp32(2, 2, true, masks, abgr));
  // A grey PNG with transparency, as other programs write them.
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_GA;
  const uint8_t grey_alpha[] = {0, 255, 255, 0, 128, 255, 10, 255};
  ASSERT_TRUE(
      png_image_write_to_file(&image, dir.File("grey.png").c_str(), 0, grey_alpha, 0, nullptr));
  for (const char* name : {"bottom-up.bmp", "top-down.bmp", "fields.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadAll(dir.File(name)), expected);
  }
  EXPECT_EQ(ReadAll(dir.File("grey.png")),
            (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 128, 128, 128, 10, 10, 10}));

  // Reading past the last row is refused rather than handing out old bytes.
  std::unique_ptr<ImageReader> reader = OpenImageReader(dir.File("top-down.bmp"));
  uint8_t row[6];
  reader->ReadRow(row);
  reader->ReadRow(row);
  EXPECT_THROW(reader->ReadRow(row), Error);
}

TEST(PixelDistance, WeighsBrightnessOverColour) {
  const uint8_t black[] = {0, 0, 0};
  const uint8_t white[] = {255, 255, 255};
  EXPECT_NEAR(PixelDistance(black, white), 255, 0.5);
  EXPECT_EQ(PixelDistance(white, white), 0);
  // Two colours of one brightness are nearer than black and white, but far
  // beyond the threshold.
  const uint8_t red[] = {200, 40, 40};
  const uint8_t grey[] = {87, 87, 87};
  EXPECT_GT(PixelDistance(red, grey), kDefaultColourThreshold);
  EXPECT_LT(PixelDistance(red, grey), 255);
}

}  // namespace
}  // namespace orvantis
