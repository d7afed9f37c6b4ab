// Masks: the rectangles a picture records as not to be compared. They are
// written into the picture file (or beside a BMP), read back by the
// streamed readers, refused when damaged, and honoured by the comparison.
#include "picture/picture_masks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/texts.h"
#include "compare/diff_picture.h"
#include "compare/picture_compare.h"
#include "page_picture.h"
#include "picture/cropped_sink.h"
#include "picture/image_file.h"
#include "picture/image_reader.h"
#include "picture/picture_sink.h"
#include "png_decode.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::DecodePngBytes;
using testing::FillRgb;
using testing::ReadBytes;
using testing::RenderPage;
using testing::TempDir;
using testing::TextLines;
using testing::WriteBytes;

// Writes `picture` at `path` through the file sink, with `masks` when given.
void WriteWithMasks(const Bitmap24& picture, const std::string& path, ImageFormat format,
                    const std::vector<PictureMask>* masks) {
  const auto sink = OpenImageFile(path, format);
  if (masks) sink->SetMasks(*masks);
  sink->Begin(picture.width(), picture.height());
  sink->WriteRows(picture, picture.height());
  sink->Finish();
}

// Every row of the picture at `path`, as its reader gives them.
std::vector<uint8_t> ReadPixels(const std::string& path) {
  const auto reader = OpenImageReader(path);
  std::vector<uint8_t> pixels(size_t(reader->width()) * 3 * size_t(reader->height()));
  for (int y = 0; y < reader->height(); ++y) {
    reader->ReadRow(pixels.data() + size_t(y) * size_t(reader->width()) * 3);
  }
  return pixels;
}

// Expects the picture at `path` refused as one with a damaged mask record.
void ExpectRefused(const std::string& path) {
  try {
    OpenImageReader(path);
    ADD_FAILURE() << "read";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("图片中的遮罩记录损坏"), std::string::npos) << message;
  }
}

TEST(PictureMasks, RecordedInEachFormatAndReadBackWithThePixelsUnchanged) {
  TempDir dir;
  const Bitmap24 page = RenderPage(120, TextLines(8));
  const std::vector<PictureMask> masks = {{0, 0, 120, 10}, {5, 30, 7, 3}, {119, 20, 1, 1}};
  for (const auto& [format, extension] : {std::pair{ImageFormat::kPng, ".png"},
                                          {ImageFormat::kJpeg, ".jpg"},
                                          {ImageFormat::kBmp, ".bmp"}}) {
    SCOPED_TRACE(extension);
    const std::string plain = dir.path() + "/plain" + extension;
    const std::string masked = dir.path() + "/masked" + extension;
    WriteWithMasks(page, plain, format, nullptr);
    WriteWithMasks(page, masked, format, &masks);
    EXPECT_TRUE(OpenImageReader(plain)->masks().empty());
    EXPECT_EQ(OpenImageReader(masked)->masks(), masks);
    EXPECT_EQ(ReadPixels(plain), ReadPixels(masked));
    // Only a BMP has a side file, and only with masks.
    EXPECT_EQ(ReadBytes(MaskSidePath(masked)).empty(), format != ImageFormat::kBmp);
    EXPECT_TRUE(ReadBytes(MaskSidePath(plain)).empty());
  }
  // An empty record is a record: no masks, read without complaint.
  const std::string none = dir.path() + "/none.png";
  const std::vector<PictureMask> empty;
  WriteWithMasks(page, none, ImageFormat::kPng, &empty);
  EXPECT_TRUE(OpenImageReader(none)->masks().empty());
}

TEST(PictureMasks, AHostileRecordIsRefused) {
  const std::vector<std::pair<const char*, std::string>> records = {
      {"not JSON", "[{\"x\":1"},
      {"not an array", "{\"x\":1,\"y\":1,\"width\":1,\"height\":1}"},
      {"negative", "[{\"x\":-1,\"y\":0,\"width\":5,\"height\":5}]"},
      {"empty", "[{\"x\":0,\"y\":0,\"width\":0,\"height\":5}]"},
      {"past the right edge", "[{\"x\":95,\"y\":0,\"width\":6,\"height\":5}]"},
      {"past the bottom", "[{\"x\":0,\"y\":45,\"width\":5,\"height\":6}]"},
      {"huge", "[{\"x\":0,\"y\":0,\"width\":4294967297,\"height\":5}]"},
      {"a fraction", "[{\"x\":0.5,\"y\":0,\"width\":5,\"height\":5}]"},
      {"a text", "[{\"x\":\"0\",\"y\":0,\"width\":5,\"height\":5}]"},
      {"a member missing", "[{\"x\":0,\"y\":0,\"width\":5}]"},
      {"a member more", "[{\"x\":0,\"y\":0,\"width\":5,\"height\":5,\"z\":1}]"},
      {"not an object", "[[0,0,5,5]]"},
  };
  for (const auto& [name, record] : records) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ParseMaskRecord(record, 100, 50), Error);
  }
  // Beyond the count and the size, however well formed.
  std::vector<PictureMask> many(kMaxMasks + 1, PictureMask{0, 0, 1, 1});
  EXPECT_THROW(ParseMaskRecord(MaskRecordJson(many), 100, 50), Error);
  many.pop_back();
  EXPECT_EQ(ParseMaskRecord(MaskRecordJson(many), 100, 50).size(), kMaxMasks);
  EXPECT_THROW(ParseMaskRecord(std::string(kMaxMaskRecordBytes + 1, ' ') + "[]", 100, 50), Error);

  // In each format's file: a mask outside the picture, written as if by
  // another program, and a BMP's side file that is no record.
  TempDir dir;
  const Bitmap24 page = RenderPage(100, TextLines(3));
  const std::vector<PictureMask> outside = {{90, 0, 20, 5}};
  for (const auto& [format, name] : {std::pair{ImageFormat::kPng, "/bad.png"},
                                     {ImageFormat::kJpeg, "/bad.jpg"},
                                     {ImageFormat::kBmp, "/bad.bmp"}}) {
    SCOPED_TRACE(name);
    WriteWithMasks(page, dir.path() + name, format, &outside);
    ExpectRefused(dir.path() + name);
  }
  const std::string bmp = dir.path() + "/side.bmp";
  WriteWithMasks(page, bmp, ImageFormat::kBmp, nullptr);
  WriteBytes(MaskSidePath(bmp), "[{\"x\":0,\"y\":0,");
  ExpectRefused(bmp);
  std::remove(MaskSidePath(bmp).c_str());
  ASSERT_EQ(mkdir(MaskSidePath(bmp).c_str(), 0700), 0);
  ExpectRefused(bmp);
}

// A JPEG comment segment holding `text`.
std::string Comment(const std::string& text) {
  const size_t length = text.size() + 2;
  return std::string("\xFF\xFE") + char(length >> 8) + char(length & 0xFF) + text;
}

// A JPEG's comments are read by a reader of our own that keeps only the
// mask record: others are skipped wherever they are, a second record or a
// damaged one refuses the file, and a comment cut short is a file cut short.
TEST(PictureMasks, AJpegKeepsItsRecordAmongOtherComments) {
  TempDir dir;
  const Bitmap24 page = RenderPage(100, TextLines(3));
  const std::string plain_path = dir.path() + "/plain.jpg";
  WriteWithMasks(page, plain_path, ImageFormat::kJpeg, nullptr);
  const std::string plain = ReadBytes(plain_path);
  const std::string ours =
      Comment(std::string(kMaskRecordKeyword) + " [{\"x\":1,\"y\":2,\"width\":3,\"height\":4}]");
  // Right after the start of image marker, before the frame.
  const auto with = [&](const std::string& segments) {
    const std::string path = dir.path() + "/with.jpg";
    WriteBytes(path, plain.substr(0, 2) + segments + plain.substr(2));
    return path;
  };
  const std::vector<PictureMask> expected = {{1, 2, 3, 4}};
  EXPECT_EQ(OpenImageReader(with(Comment("made by hand") + ours + Comment("")))->masks(), expected);
  // A comment that only starts like the keyword, or is shorter than it.
  EXPECT_EQ(
      OpenImageReader(with(Comment("orvantis:maskless [1]") + Comment("orvan") + ours))->masks(),
      expected);
  EXPECT_TRUE(OpenImageReader(with(Comment("orvantis:masks-not [1]")))->masks().empty());
  ExpectRefused(with(ours + ours));
  ExpectRefused(with(Comment(std::string(kMaskRecordKeyword) + " [{\"x\":1}]")));
  try {
    const std::string cut = dir.path() + "/cut.jpg";
    WriteBytes(cut, plain.substr(0, 2) + ours.substr(0, 12));
    OpenImageReader(cut);
    ADD_FAILURE() << "read";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(texts::kPictureCutShort), std::string::npos)
        << error.what();
  }
  // Still the same pixels.
  EXPECT_EQ(ReadPixels(with(Comment("made by hand") + ours)), ReadPixels(plain_path));
}

TEST(CroppedSink, PassesOnOnlyItsPart) {
  Bitmap24 page(40, 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) FillRgb(page, x, y, 1, 1, x, y, 7);
  }
  PictureSink kept;
  CroppedSink cropped(kept, {5, 12, 10, 9});
  cropped.Begin(40, 30);
  // In bands that start above, inside and below the part.
  for (int first = 0; first < 30; first += 7) {
    Bitmap24 band(40, 7);
    const int rows = std::min(7, 30 - first);
    for (int y = 0; y < rows; ++y) std::copy_n(page.row(first + y), 40 * 3, band.row(y));
    cropped.WriteRows(band, rows);
  }
  cropped.Finish();
  const Bitmap24 part = kept.Take();
  ASSERT_EQ(part.width(), 10);
  ASSERT_EQ(part.height(), 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 10; ++x) {
      const uint8_t* pixel = part.row(y) + 3 * x;  // blue, green, red
      ASSERT_EQ(pixel[2], 5 + x) << x << "," << y;
      ASSERT_EQ(pixel[1], 12 + y) << x << "," << y;
    }
  }
  PictureSink other;
  CroppedSink outside(other, {35, 0, 10, 5});
  EXPECT_THROW(outside.Begin(40, 30), Error);
}

// The comparison with masks: BEFORE is a page of text; AFTER the same with
// a "clock" (a block of another colour) at kClock and maybe one elsewhere.
constexpr int kWidth = 300;
constexpr PictureMask kClock = {20, 40, 60, 12};

Bitmap24 Page(bool clock_changed, bool other_changed, int shifted_down = 0) {
  std::vector<int> lines = TextLines(30);
  Bitmap24 page = RenderPage(kWidth, lines);
  if (shifted_down > 0) {
    // A band inserted at the top moves everything below it down.
    Bitmap24 moved(kWidth, page.height() + shifted_down);
    FillRgb(moved, 0, 0, kWidth, shifted_down, 30, 160, 30);
    for (int y = 0; y < page.height(); ++y)
      std::copy_n(page.row(y), kWidth * 3, moved.row(y + shifted_down));
    page = std::move(moved);
  }
  if (clock_changed)
    FillRgb(page, kClock.x, kClock.y + shifted_down, kClock.width, kClock.height, 200, 0, 0);
  if (other_changed) FillRgb(page, 150, 200 + shifted_down, 30, 6, 0, 0, 220);
  return page;
}

PictureMask Moved(PictureMask mask, int down) {
  mask.y += down;
  return mask;
}

TEST(CompareMasks, AChangeInsideAMaskOfEitherPictureIsNoChange) {
  TempDir dir;
  const std::string before = dir.path() + "/before.png";
  const std::string after = dir.path() + "/after.png";
  const std::vector<PictureMask> clock = {kClock};
  const std::vector<PictureMask> none;
  struct Case {
    const char* name;
    const std::vector<PictureMask>* before_masks;
    const std::vector<PictureMask>* after_masks;
    std::vector<PictureMask> by_hand;
    bool other_changed;
    bool same;
  };
  const Case cases[] = {
      {"masked in BEFORE", &clock, nullptr, {}, false, true},
      {"masked in AFTER", nullptr, &clock, {}, false, true},
      {"masked by hand", nullptr, nullptr, {kClock}, false, true},
      {"masked in both, by hand too", &clock, &clock, {kClock}, false, true},
      {"an empty record masks nothing", &none, &none, {}, false, false},
      {"a change outside the mask", &clock, &clock, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWithMasks(Page(false, false), before, ImageFormat::kPng, c.before_masks);
    WriteWithMasks(Page(true, c.other_changed), after, ImageFormat::kPng, c.after_masks);
    CompareSettings settings;
    settings.masks = c.by_hand;
    const PictureComparison result = ComparePictures(before, after, settings);
    EXPECT_EQ(result.same(), c.same);
    const bool masked = c.name != std::string("an empty record masks nothing");
    EXPECT_EQ(result.masked, masked || !c.by_hand.empty());
    if (masked) {
      // Every pixel of the clock differs beyond the threshold, and is left out.
      EXPECT_EQ(result.masked_pixels, uint64_t(kClock.width) * uint64_t(kClock.height));
    }
    if (c.other_changed) {
      // That change alone, though an edge of it may pass for a soft one.
      ASSERT_EQ(result.regions.size(), 1u);
      const PixelRect& region = result.regions[0].after;
      EXPECT_GE(region.x, 150);
      EXPECT_LE(region.x + region.width, 180);
      EXPECT_GE(region.y, 200);
      EXPECT_LE(region.y + region.height, 206);
      EXPECT_GT(result.changed_pixels, 0u);
      EXPECT_LE(result.changed_pixels, 30u * 6u);
    }
    if (!masked) {
      EXPECT_GT(result.changed_pixels, 0u);
    }
  }
  // Without masks, soft edge pixels are counted as what they are.
  WriteWithMasks(RenderPage(kWidth, TextLines(30)), before, ImageFormat::kPng, nullptr);
  WriteWithMasks(RenderPage(kWidth, TextLines(30)), after, ImageFormat::kJpeg, nullptr);
  EXPECT_EQ(ComparePictures(before, after).masked_pixels, 0u);
}

TEST(CompareMasks, ARowThatMovedKeepsItsOwnPicturesMask) {
  TempDir dir;
  const std::string before = dir.path() + "/before.png";
  const std::string after = dir.path() + "/after.png";
  constexpr int kDown = 24;
  const std::vector<PictureMask> before_clock = {kClock};
  const std::vector<PictureMask> after_clock = {Moved(kClock, kDown)};
  WriteWithMasks(Page(false, false), before, ImageFormat::kPng, &before_clock);
  WriteWithMasks(Page(true, false, kDown), after, ImageFormat::kPng, &after_clock);
  const PictureComparison result = ComparePictures(before, after);
  // Only the band inserted at the top: the clock's change is masked where
  // each picture has it.
  ASSERT_EQ(result.regions.size(), 1u);
  EXPECT_EQ(result.regions[0].kind, PictureRegion::kInserted);
  EXPECT_EQ(result.regions[0].after, (PixelRect{0, 0, kWidth, kDown}));
  EXPECT_EQ(result.masked_pixels, uint64_t(kClock.width) * uint64_t(kClock.height));

  // Rows inserted that are wholly masked make no region.
  const std::vector<PictureMask> band = {{0, 0, kWidth, kDown}, Moved(kClock, kDown)};
  WriteWithMasks(Page(true, false, kDown), after, ImageFormat::kPng, &band);
  const PictureComparison hidden = ComparePictures(before, after);
  EXPECT_TRUE(hidden.same());
  EXPECT_EQ(hidden.masked_pixels,
            uint64_t(kWidth) * kDown + uint64_t(kClock.width) * uint64_t(kClock.height));
}

TEST(CompareMasks, TheDiffPictureHatchesMaskedPixels) {
  TempDir dir;
  const std::string before = dir.path() + "/before.png";
  const std::string after = dir.path() + "/after.png";
  const std::string diff = dir.path() + "/diff.png";
  const std::vector<PictureMask> clock = {kClock};
  WriteWithMasks(Page(false, false), before, ImageFormat::kPng, nullptr);
  WriteWithMasks(Page(true, true), after, ImageFormat::kPng, &clock);
  CompareSettings settings;
  settings.diff_path = diff;
  ASSERT_FALSE(ComparePictures(before, after, settings).same());
  const auto png = DecodePngBytes(ReadBytes(diff));
  ASSERT_TRUE(png.ok);
  const auto rgb = [&](int x, int y) {
    const uint8_t* at = png.rgb.data() + (size_t(y) * size_t(png.width) + size_t(x)) * 3;
    return std::vector<int>{at[0], at[1], at[2]};
  };
  const std::vector<int> stripe(DiffPicture::kHatchRgb, DiffPicture::kHatchRgb + 3);
  // Stripes 4 pixels wide across x + y: (20, 44) and (79, 51) lie on one,
  // (20, 40) between two, where the clock shows faded (its red three
  // quarters of the way to white). The change outside the mask is red.
  ASSERT_TRUE(DiffPicture::IsHatchStripe(20, 44));
  ASSERT_TRUE(DiffPicture::IsHatchStripe(79, 51));
  ASSERT_FALSE(DiffPicture::IsHatchStripe(20, 40));
  EXPECT_EQ(rgb(20, 44), stripe);
  EXPECT_EQ(rgb(79, 51), stripe);
  EXPECT_EQ(rgb(20, 40), (std::vector<int>{255 - (255 - 200) / 4, 255 - 255 / 4, 255 - 255 / 4}));
  EXPECT_EQ(rgb(165, 203), (std::vector<int>{230, 0, 0}));
  // Outside the mask and unchanged: no stripe.
  EXPECT_NE(rgb(100, 40), stripe);
}

}  // namespace
}  // namespace orvantis
