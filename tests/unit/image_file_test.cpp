/*
 * Checks that pictures are written correctly as BMP, JPEG and PNG, and that a picture or target
 * that cannot be written fails with the right message. Most tests fill a Bitmap24 with known
 * colours, save it to a temporary folder, decode the file with the test helpers and compare pixel
 * by pixel. BMP and PNG must match exactly, JPEG only within a tolerance. The later tests cover
 * size limits, replacing an existing file, unwritable folders and a full device, where MessageOf
 * turns the expected Error into text to compare.
 */
#include "picture/image_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"
#include "bmp_decode.h"
#include "fake_engine.h"
#include "jpeg_decode.h"
#include "png_decode.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::Bgr;
using testing::DecodeBmpBytes;
using testing::DecodedBmp;
using testing::DecodedJpeg;
using testing::DecodedPng;
using testing::DecodeJpegBytes;
using testing::DecodePngBytes;
using testing::PixelAt;
using testing::ReadBytes;
using testing::SetPixel;
using testing::TempDir;
using testing::WriteBytes;

// Every channel depends on the position, so swapped channels, shifted rows or mirrored pictures
// give wrong values. Values wrap at 256: at x = 40 blue is 281 - 256 = 25. Pixel (4, 2) is blue
// 29, green 28, red 6.
Bgr Pattern(int x, int y) { return {uint8_t(x * 7 + 1), uint8_t(y * 13 + 2), uint8_t(x ^ y)}; }

Bitmap24 PatternPicture(int width, int height) {
  Bitmap24 image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) SetPixel(image, x, y, Pattern(x, y));
  }
  return image;
}

// The text the error carries for `errno` value, as the writers build it.
std::string Reason(int error_number) { return SystemReason(error_number); }

// Runs the action and returns the text of the Error it throws. If nothing is thrown, the test is
// marked as failed but goes on with an empty string, so callers need no check of their own. Other
// exception types are not caught here and reach GoogleTest.
std::string MessageOf(auto&& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  ADD_FAILURE() << "no error";
  return {};
}

// --- BMP ---

TEST(ImageFormats, EachNameChoosesItsFormatInAnyCase) {
  struct Case {
    const char* name;
    std::optional<ImageFormat> format;
  };
  const Case cases[] = {{"png", ImageFormat::kPng},  {"PNG", ImageFormat::kPng},
                        {"jpg", ImageFormat::kJpeg}, {"JPEG", ImageFormat::kJpeg},
                        {"Bmp", ImageFormat::kBmp},  {"gif", std::nullopt},
                        {"jp", std::nullopt},        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(FormatNamed(c.name), c.format) << c.name;
  // A file gets the extension that reads back as its format.
  for (const ImageFormatInfo& info : kImageFormats) {
    EXPECT_EQ(FormatNamed(info.name), info.format) << info.name;
    // Compares addresses: FormatInfo must return a reference to the table's own entry, not to a
    // copy.
    EXPECT_EQ(&FormatInfo(info.format), &info);
  }
  // A value cast from outside the enum must throw instead of giving some table entry.
  EXPECT_THROW(FormatInfo(ImageFormat(7)), Error);
}

TEST(WriteBmp, ThreeByTwoPictureIsByteExact) {
  // Three pixels take 9 bytes, so each row carries 3 bytes of padding, the most a row can have.
  // The colours are all different, which makes any swap of rows, pixels or channels visible in the
  // bytes.
  Bitmap24 image(3, 2);
  SetPixel(image, 0, 0, {0x01, 0x02, 0x03});
  SetPixel(image, 1, 0, {0x04, 0x05, 0x06});
  SetPixel(image, 2, 0, {0x07, 0x08, 0x09});
  SetPixel(image, 0, 1, {0x11, 0x12, 0x13});
  SetPixel(image, 1, 1, {0x14, 0x15, 0x16});
  SetPixel(image, 2, 1, {0x17, 0x18, 0x19});
  // Whatever sits in the picture's padding, the file gets zeros.
  image.row(0)[9] = image.row(0)[10] = image.row(0)[11] = 0xAA;

  TempDir dir;
  const std::string path = dir.File("small.bmp");
  SaveImage(image, path, ImageFormat::kBmp);

  // clang-format off
  const unsigned char expected[] = {
      'B', 'M',
      78, 0, 0, 0,        // file size: 54 + 2 rows of 12 bytes
      0, 0, 0, 0,         // reserved
      54, 0, 0, 0,        // pixel data offset
      40, 0, 0, 0,        // information header size
      3, 0, 0, 0,         // width
      2, 0, 0, 0,         // height, positive: bottom-up
      1, 0,               // planes
      24, 0,              // bits per pixel
      0, 0, 0, 0,         // no compression
      24, 0, 0, 0,        // image size
      0x13, 0x0B, 0, 0,   // 2835 pixels per metre across
      0x13, 0x0B, 0, 0,   // and down
      0, 0, 0, 0,         // colours used
      0, 0, 0, 0,         // important colours
      // Bottom row first, blue green red, padded to 12 bytes with zeros.
      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0, 0, 0,
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0, 0, 0,
  };
  // clang-format on
  EXPECT_EQ(ReadBytes(path), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(WriteBmp, RowsOfEveryPaddingLengthReadBack) {
  // The padding is 1, 2, 3 and 0 bytes for widths 1 to 4; 5 and 17 need 1 byte again with longer
  // rows.
  for (int width : {1, 2, 3, 4, 5, 17}) {
    SCOPED_TRACE("width " + std::to_string(width));
    constexpr int kHeight = 3;
    const Bitmap24 image = PatternPicture(width, kHeight);
    TempDir dir;
    const std::string path = dir.File("p.bmp");
    SaveImage(image, path, ImageFormat::kBmp);

    const std::string bytes = ReadBytes(path);
    // Rounds the row up to a multiple of 4. Width 5 has 15 bytes of pixels, (15 + 3) / 4 * 4 = 16,
    // so the file is 54 + 16 * 3 = 102 bytes long.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(bytes.size(), 54 + stride * kHeight);
    const DecodedBmp bmp = DecodeBmpBytes(bytes);
    // Must stop the test on failure, since the loop below indexes the decoded pixels without
    // checking that they are there.
    ASSERT_TRUE(bmp.ok);
    EXPECT_EQ(bmp.file_size, bytes.size());
    EXPECT_EQ(bmp.width, width);
    EXPECT_EQ(bmp.height, kHeight);
    EXPECT_EQ(bmp.image_size, stride * kHeight);
    EXPECT_TRUE(bmp.zero_padding);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < width; ++x) {
        // The decoded pixels are tightly packed, top row first and red first, so the index has no
        // padding in it and the channels are turned round for the comparison.
        const uint8_t* rgb = &bmp.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        ASSERT_EQ((Bgr{rgb[2], rgb[1], rgb[0]}), Pattern(x, y)) << "at " << x << "," << y;
      }
    }
  }
}

// --- JPEG ---

// A decoded JPEG file with its pixels in our blue-green-red order.
struct Decoded : DecodedJpeg {
  // The position must lie inside the decoded picture, as nothing is checked. In a picture 53 wide,
  // (50, 32) starts at byte (32 * 53 + 50) * 3 = 5238.
  Bgr At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb[i + 2], rgb[i + 1], rgb[i]};
  }
};

Decoded DecodeJpeg(const std::string& path) { return Decoded{DecodeJpegBytes(ReadBytes(path))}; }

// Compares channel by channel because JPEG is lossy. The differences are taken as int, so 0 and
// 255 are 255 apart and do not wrap round to 1.
bool Near(Bgr a, Bgr b, int tolerance) {
  return std::abs(a.blue - b.blue) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.red - b.red) <= tolerance;
}

TEST(WriteJpeg, BaselineFileKeepsSizeAndColours) {
  // 16x16 blocks of pure colours, a size that is no multiple of 8 in total.
  struct Block {
    int x, y;
    Bgr colour;
  };
  // Sides of 16 at multiples of 16 let each colour fill whole 8 x 8 JPEG blocks, so little of a
  // neighbour bleeds into its centre.
  const Block blocks[] = {
      {0, 0, {0, 0, 255}}, {16, 0, {0, 255, 0}},      {32, 0, {255, 0, 0}},
      {0, 16, {0, 0, 0}},  {16, 16, {255, 255, 255}}, {32, 16, {40, 160, 220}},
  };
  // The colour blocks cover 48 x 32 pixels. The 5 columns and 3 rows left over are never set, and
  // the last check relies on a new Bitmap24 being white.
  Bitmap24 image(53, 35);
  for (const Block& b : blocks) {
    for (int y = b.y; y < b.y + 16; ++y) {
      for (int x = b.x; x < b.x + 16; ++x) SetPixel(image, x, y, b.colour);
    }
  }

  TempDir dir;
  const std::string path = dir.File("colours.jpg");
  SaveImage(image, path, ImageFormat::kJpeg);

  const Decoded decoded = DecodeJpeg(path);
  ASSERT_TRUE(decoded.ok);
  EXPECT_FALSE(decoded.progressive);
  EXPECT_EQ(decoded.width, 53);
  EXPECT_EQ(decoded.height, 35);
  EXPECT_EQ(decoded.components, 3);
  // Block centres, away from the smeared colour edges; a swap of red and
  // blue or a shifted block cannot pass.
  for (const Block& b : blocks) {
    for (int y = b.y + 6; y < b.y + 10; ++y) {
      for (int x = b.x + 6; x < b.x + 10; ++x) {
        const Bgr got = decoded.At(x, y);
        EXPECT_TRUE(Near(got, b.colour, 24)) << "at " << x << "," << y << ": " << int(got.blue)
                                             << " " << int(got.green) << " " << int(got.red);
      }
    }
  }
  // The white remainder stays white.
  EXPECT_TRUE(Near(decoded.At(50, 32), {255, 255, 255}, 8));
}

TEST(WriteJpeg, QualityIsTheCallersAndNinetyByDefault) {
  // Fine detail, so the quality setting shows in the file.
  Bitmap24 image(64, 48);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The products wrap at 256 and jump from pixel to pixel, which gives the encoder detail that
      // a lower quality visibly throws away.
      SetPixel(image, x, y, {uint8_t(x * 37 + y * 11), uint8_t(x * y), uint8_t(y * 53 - x)});
    }
  }
  TempDir dir;
  // Writes through the sink directly, since SaveImage is called here without a quality. The order
  // is Begin with the size, then the rows, then Finish. The bytes are read while the sink still
  // exists, so Finish itself, not the destructor, must have put the complete file in place.
  const auto write = [&](const std::string& name, int quality) {
    const std::string path = dir.File(name);
    const std::unique_ptr<ImageSink> file = OpenImageFile(path, ImageFormat::kJpeg, quality);
    file->Begin(image.width(), image.height());
    file->WriteRows(image, image.height());
    file->Finish();
    return ReadBytes(path);
  };
  SaveImage(image, dir.File("default.jpg"), ImageFormat::kJpeg);
  const std::string at_default = ReadBytes(dir.File("default.jpg"));
  // Equal bytes show both that the default is 90 and that the sink and SaveImage produce the same
  // file.
  EXPECT_EQ(write("ninety.jpg", 90), at_default);
  const std::string at_thirty = write("thirty.jpg", 30);
  EXPECT_LT(at_thirty.size(), at_default.size());
  const Decoded decoded = DecodeJpeg(dir.File("thirty.jpg"));
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 64);
  EXPECT_EQ(decoded.height, 48);
}

TEST(WriteJpeg, LongestSideAllowedIsWritten) {
  // One pixel of width keeps the picture small while its height sits exactly on the limit; one row
  // more is refused in the tests of the limits below.
  const Bitmap24 image(1, kJpegMaxSide);
  TempDir dir;
  const std::string path = dir.File("tall.jpg");
  SaveImage(image, path, ImageFormat::kJpeg);
  const Decoded decoded = DecodeJpeg(path);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 1);
  EXPECT_EQ(decoded.height, kJpegMaxSide);
}

// --- PNG ---

TEST(WritePng, LosslessRgbRowsReadBack) {
  // Widths around the 4-byte padding of the picture's rows.
  for (int width : {1, 2, 3, 4, 5, 17}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const Bitmap24 image = PatternPicture(width, 9);
    TempDir dir;
    SaveImage(image, dir.File("p.png"), ImageFormat::kPng);
    const DecodedPng decoded = DecodePngBytes(ReadBytes(dir.File("p.png")));
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, 9);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &decoded.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        ASSERT_EQ((Bgr{p[2], p[1], p[0]}), Pattern(x, y)) << "at " << x << "," << y;
      }
    }
  }
}

TEST(WritePng, TallerThanTheLibrarysDefaultLimit) {
  // libpng refuses more than a million rows unless told otherwise.
  constexpr int kHeight = 1'000'001;
  Bitmap24 image(1, kHeight);
  // Only the last row is marked, so a file that stops early or repeats an earlier row fails the
  // check at the end.
  SetPixel(image, 0, kHeight - 1, {1, 2, 3});
  TempDir dir;
  SaveImage(image, dir.File("tall.png"), ImageFormat::kPng);
  const DecodedPng decoded = DecodePngBytes(ReadBytes(dir.File("tall.png")));
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 1);
  EXPECT_EQ(decoded.height, kHeight);
  // Red comes first in the decoded bytes, so this reads the 3 of the blue, green, red colour {1,
  // 2, 3}.
  EXPECT_EQ(decoded.rgb[size_t(kHeight - 1) * 3], 3);
}

// --- Limits ---

TEST(CheckImageSize, FormatLimits) {
  struct Case {
    int width;
    int height;
    ImageFormat format;
    const char* error;  // nullptr: allowed
  };
  // The advice names only formats that could hold the same picture. 65500 x 21858 still fits JPEG,
  // so both others are offered. 70000 x 70000 as BMP would need 210000 * 70000 bytes, far over 4
  // GB, so only PNG remains. That case also fixes the order of the checks: with both sides too
  // long for JPEG, the height is reported.
  const Case cases[] = {
      {kJpegMaxSide, kJpegMaxSide, ImageFormat::kJpeg, nullptr},
      {1, kJpegMaxSide + 1, ImageFormat::kJpeg,
       "页面过长，JPEG 格式最多 65500 像素，请选择 *.png 或 *.bmp"},
      {kJpegMaxSide + 1, 1, ImageFormat::kJpeg,
       "页面过宽，JPEG 格式最多 65500 像素，请选择 *.png 或 *.bmp"},
      // 54 + 196500 * 21857 bytes is just below 4 GB, one more row is over.
      {65500, 21857, ImageFormat::kBmp, nullptr},
      {65500, 21858, ImageFormat::kBmp, "页面过大，BMP 文件不能超过 4 GB，请选择 *.png 或 *.jpg"},
      // 54 + 4 * 1073741810 is the largest file size below 2^32; only PNG
      // holds the next row, so only PNG is advised.
      {1, 1073741810, ImageFormat::kBmp, nullptr},
      {1, 1073741811, ImageFormat::kBmp, "页面过大，BMP 文件不能超过 4 GB，请选择 *.png"},
      {70000, 70000, ImageFormat::kJpeg, "页面过长，JPEG 格式最多 65500 像素，请选择 *.png"},
      // PNG's own limit is 2^31 - 1 each way, the most an int holds.
      {1, 1073741811, ImageFormat::kPng, nullptr},
      {INT_MAX, INT_MAX, ImageFormat::kPng, nullptr},
      {0, 1, ImageFormat::kBmp, "图片尺寸无效：宽度和高度必须大于 0"},
      {1, -1, ImageFormat::kPng, "图片尺寸无效：宽度和高度必须大于 0"},
      {1, 1, ImageFormat(7), "不支持的图片格式"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    if (c.error == nullptr) {
      EXPECT_NO_THROW(CheckImageSize(c.width, c.height, c.format));
    } else {
      // The whole text is compared, so the advised formats are checked along with the reason.
      EXPECT_EQ(MessageOf([&] { CheckImageSize(c.width, c.height, c.format); }), c.error);
    }
  }
}

TEST(SaveImage, PictureOverTheLimitCreatesNoFile) {
  struct Case {
    int width;
    int height;
    const char* error;
  };
  for (const Case& c :
       {Case{1, kJpegMaxSide + 1, "页面过长"}, Case{kJpegMaxSide + 1, 1, "页面过宽"}}) {
    const Bitmap24 image(c.width, c.height);
    TempDir dir;
    const std::string message =
        MessageOf([&] { SaveImage(image, dir.File("page.jpg"), ImageFormat::kJpeg); });
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(message.rfind(c.error, 0), 0u) << message;
    // The folder must be empty, without even a temporary file, so the size has to be refused
    // before anything is created or everything must be removed again.
    EXPECT_TRUE(dir.Entries().empty());
    // The writer itself refuses too, before writing a byte.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_THROW(WriteJpeg(image, out), Error);
    // A position of 0 shows that the refusal came before the JPEG header was written.
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
  }
}

TEST(SaveImage, ExistingFileIsReplacedOnlyOnSuccess) {
  for (ImageFormat format : {ImageFormat::kBmp, ImageFormat::kJpeg, ImageFormat::kPng}) {
    TempDir dir;
    // The extension belongs to none of the formats, so the contents must follow the format
    // argument and not the name.
    const std::string path = dir.File("page.img");
    WriteBytes(path, "old content");

    const Bitmap24 too_tall(1, kJpegMaxSide + 1);
    // This height breaks only the JPEG limit; as BMP it would need just 54 + 4 * 65501 = 262058
    // bytes. The refused save must leave the old content whole.
    if (format == ImageFormat::kJpeg) {
      EXPECT_THROW(SaveImage(too_tall, path, format), Error);
      EXPECT_EQ(ReadBytes(path), "old content");
    }

    SaveImage(PatternPicture(20, 10), path, format);
    const std::string bytes = ReadBytes(path);
    // The first bytes identify the format and prove that the old text is gone from the start of
    // the file.
    const std::string magic = format == ImageFormat::kBmp    ? "BM"
                              : format == ImageFormat::kJpeg ? "\xFF\xD8"
                                                             : "\x89PNG";
    EXPECT_EQ(bytes.substr(0, magic.size()), magic);
    // A successful save leaves one entry: the old file has been replaced and no temporary file
    // stays behind.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"page.img"});
  }
}

TEST(SaveImage, UnwritableTargetsFailWithTheirPath) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string path;
  };
  std::vector<Case> cases = {{"missing directory", dir.File("absent/page.bmp")}};
  const std::string locked = dir.File("locked");
  // Mode 0500 lets the owner enter and list the folder but create nothing in it, so saving fails
  // while the check at the end can still look inside.
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  // root may write anywhere, so the read-only directory says nothing then.
  if (geteuid() != 0) cases.push_back({"read-only directory", locked + "/page.bmp"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (ImageFormat format : {ImageFormat::kBmp, ImageFormat::kJpeg, ImageFormat::kPng}) {
      const std::string message =
          MessageOf([&] { SaveImage(PatternPicture(4, 4), c.path, format); });
      // The path must be the one the caller gave, so that a message about a temporary name alone
      // does not pass.
      EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
  }
  // Neither case may leave traces: the absent folder is not created, and the locked one stays
  // empty.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"locked"});
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(WriteImage, FullDeviceGivesTheSystemReason) {
  for (ImageFormat format : {ImageFormat::kBmp, ImageFormat::kJpeg, ImageFormat::kPng}) {
    // Linux refuses every write to this device with ENOSPC, which imitates a full disk without
    // filling one.
    std::FILE* out = std::fopen("/dev/full", "wb");
    if (out == nullptr) GTEST_SKIP() << "no /dev/full";
    // Large enough to overflow the stream's buffer before the end.
    const Bitmap24 image = PatternPicture(300, 200);
    const std::string message = MessageOf([&] {
      if (format == ImageFormat::kBmp) WriteBmp(image, out);
      if (format == ImageFormat::kJpeg) WriteJpeg(image, out);
      if (format == ImageFormat::kPng) WritePng(image, out);
    });
    // The test opened the stream and closes it, so the writers must leave it open even when they
    // throw. MessageOf has caught the Error by now, so this line is reached on failure too.
    std::fclose(out);
    EXPECT_NE(message.find(Reason(ENOSPC)), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace orvantis
