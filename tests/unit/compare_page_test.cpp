// The compare command's HTML report: the order of its pairs, escaped names,
// the regions' data, and the small pictures written beside it, which the
// page shows instead of the pictures themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/bitmap24.h"
#include "base/texts.h"
#include "command/compare/cli_compare_page.h"
#include "compare/picture_excerpts.h"
#include "picture/image_file.h"
#include "picture/image_reader.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Makes pictures with known colours, runs the excerpt and report code on them, and reads the
// written files back, so sizes and pixels are judged from what is on disk. Fill and WritePicture
// prepare the input; ReadPicture and ExpectColour check the output. Bitmap24 rows hold blue,
// green, red, while the reader delivers red, green, blue, and both are converted to and from
// Colour here. The report test must create its folders before writing into them.
struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kGrey{128, 128, 128};
constexpr Colour kGreen{0, 200, 0};
constexpr Colour kRed{220, 0, 0};
constexpr Colour kBlue{0, 0, 220};

// Ranges are half-open, so equal top and bottom paint nothing, which the default band of
// WritePicture relies on. The rectangle must lie inside the picture, as nothing is clipped.
void Fill(Bitmap24& picture, int top, int bottom, int left, int right, Colour colour) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      uint8_t* p = picture.row(y) + x * 3;
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
    }
  }
}

// A picture of `width` × `height`, grey, with rows [band_top, band_bottom)
// green.
std::string WritePicture(const std::string& path, int width, int height, int band_top = 0,
                         int band_bottom = 0) {
  Bitmap24 picture(width, height);
  Fill(picture, 0, height, 0, width, kGrey);
  Fill(picture, band_top, band_bottom, 0, width, kGreen);
  SaveImage(picture, path, ImageFormat::kPng);
  return path;
}

// A picture's size and the colour of one of its pixels.
struct Read {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> rows;
  // Both coordinates must lie inside the picture; neither is checked here.
  Colour At(int x, int y) const {
    const uint8_t* p = rows[size_t(y)].data() + x * 3;
    return {p[0], p[1], p[2]};
  }
};

Read ReadPicture(const std::string& path) {
  auto reader = OpenImageReader(path);
  Read read{reader->width(), reader->height(), {}};
  // ReadRow is given no row number and delivers the next row, so rows have to be fetched from the
  // top down, each into a buffer already sized for three bytes per pixel.
  for (int y = 0; y < read.height; ++y) {
    read.rows.emplace_back(size_t(read.width) * 3);
    reader->ReadRow(read.rows.back().data());
  }
  return read;
}

void ExpectColour(const Read& picture, int x, int y, Colour colour) {
  const Colour got = picture.At(x, y);
  // A difference of 2 per channel is tolerated, which leaves room for rounding when a picture is
  // scaled.
  EXPECT_NEAR(got.r, colour.r, 2) << x << "," << y;
  EXPECT_NEAR(got.g, colour.g, 2) << x << "," << y;
  EXPECT_NEAR(got.b, colour.b, 2) << x << "," << y;
}

// Thumbnails are scaled to kThumbnailWidth, never enlarged, and cut at
// kThumbnailMaxHeight, however tall the picture.
TEST(PictureExcerpts, ThumbnailSizes) {
  // 400 x 1000 is halved to 200 x 500. 150 x 80 is already narrower than 200 and stays as it is.
  // 1000 x 20000 would scale to 200 x 4000 and is cut at 600 rows. 2000 x 10 shrinks tenfold to a
  // single row.
  const struct {
    int width, height, thumb_width, thumb_height;
  } cases[] = {
      {400, 1000, 200, 500},
      {150, 80, 150, 80},
      {1000, 20000, 200, 600},
      {2000, 10, 200, 1},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string picture = WritePicture(dir.File("p.png"), c.width, c.height);
    const ExcerptSizes sizes = WritePictureExcerpts(picture, dir.File("t.png"), {});
    EXPECT_EQ(sizes.thumbnail_width, c.thumb_width);
    EXPECT_EQ(sizes.thumbnail_height, c.thumb_height);
    const Read thumbnail = ReadPicture(dir.File("t.png"));
    EXPECT_EQ(thumbnail.width, c.thumb_width);
    EXPECT_EQ(thumbnail.height, c.thumb_height);
  }
}

// The thumbnail keeps where the colours are; a crop is the rectangle's own
// pixels at full size, clipped to the picture and to kCropMaxRows; an empty
// rectangle writes nothing.
TEST(PictureExcerpts, ThumbnailAndCropsHoldThePixels) {
  TempDir dir;
  Bitmap24 picture(400, 5000);
  Fill(picture, 0, 5000, 0, 200, kRed);
  Fill(picture, 0, 5000, 200, 400, kBlue);
  // Painted last so that the band covers both the red and the blue half.
  Fill(picture, 300, 340, 0, 400, kGreen);
  SaveImage(picture, dir.File("p.png"), ImageFormat::kPng);

  // The four requests are the whole green band, a piece across the red and blue border, a
  // rectangle without rows, and one that asks for 9999 rows where 2500 remain.
  const ExcerptSizes sizes = WritePictureExcerpts(dir.File("p.png"), dir.File("t.png"),
                                                  {{{0, 300, 400, 40}, dir.File("c1.png")},
                                                   {{150, 280, 100, 10}, dir.File("c2.png")},
                                                   {{0, 1000, 400, 0}, dir.File("c3.png")},
                                                   {{0, 2500, 400, 9999}, dir.File("c4.png")}});
  const Read thumbnail = ReadPicture(dir.File("t.png"));
  // The thumbnail is half size, so the border at column 200 falls on column 100, and columns 10
  // and 190 are well clear of any blending there.
  ExpectColour(thumbnail, 10, 10, kRed);
  ExpectColour(thumbnail, 190, 10, kBlue);
  ExpectColour(thumbnail, 50, 160, kGreen);  // rows 320-321 of the picture

  ASSERT_EQ(sizes.crops.size(), 4u);
  EXPECT_EQ(sizes.crops[0], (PixelRect{0, 300, 400, 40}));
  const Read band = ReadPicture(dir.File("c1.png"));
  ASSERT_EQ(band.width, 400);
  ASSERT_EQ(band.height, 40);
  ExpectColour(band, 0, 0, kGreen);
  ExpectColour(band, 399, 39, kGreen);

  const Read edge = ReadPicture(dir.File("c2.png"));
  ASSERT_EQ(edge.width, 100);
  ASSERT_EQ(edge.height, 10);
  // The crop starts at column 150, so its column 49 is picture column 199, the last red one, and
  // column 50 is the first blue one. An offset of one pixel fails here.
  ExpectColour(edge, 49, 0, kRed);
  ExpectColour(edge, 50, 9, kBlue);

  // An empty rectangle keeps its place in the result, so crops still match their requests by
  // index.
  EXPECT_EQ(sizes.crops[2], PixelRect{});
  EXPECT_FALSE(std::filesystem::exists(dir.File("c3.png")));
  EXPECT_EQ(sizes.crops[3], (PixelRect{0, 2500, 400, kCropMaxRows}));
  EXPECT_EQ(ReadPicture(dir.File("c4.png")).height, kCropMaxRows);
}

// Where `text` is in `page`, failing when absent.
size_t Where(const std::string& page, const std::string& text) {
  const size_t at = page.find(text);
  // The failure does not end the test, so a single run can report several missing pieces. Many
  // calls ignore the returned position and use this as a check for presence.
  EXPECT_NE(at, std::string::npos) << "missing: " << text;
  return at;
}

TEST(CompareReportPage, ListsChangedFirstWithEscapedNamesRegionsAndThumbnails) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("old"));
  std::filesystem::create_directories(dir.File("new"));
  const std::string odd = "x<&\"'>.png";
  const std::string same_before = WritePicture(dir.File("old/a.png"), 300, 300);
  const std::string same_after = WritePicture(dir.File("new/a.png"), 300, 300);
  const std::string removed = WritePicture(dir.File("old/b.png"), 100, 100);
  const std::string added = WritePicture(dir.File("new/c.png"), 100, 100);
  const std::string changed_before = WritePicture(dir.File("old/" + odd), 400, 1000);
  // The green rows 120 to 169 are exactly the after side of the first region below, which lets its
  // crop be checked by colour.
  const std::string changed_after = WritePicture(dir.File("new/" + odd), 400, 1000, 120, 170);

  // Written by hand, so the page is tested apart from the comparing code. The inserted region has
  // no rows on its before side.
  PictureComparison comparison{400, 1000, 400, 1000, 20000, {}};
  comparison.regions.push_back({PictureRegion::kChanged, {0, 100, 400, 50}, {0, 120, 400, 50}});
  comparison.regions.push_back({PictureRegion::kInserted, {0, 500, 400, 0}, {0, 520, 400, 30}});
  PictureComparison same{300, 300, 300, 300, 0, {}};
  // The entries stand in the reverse of the order expected on the page, so a page that keeps the
  // given order fails. The files of d.png are never created, as its entry is a failed one.
  const std::vector<ReportEntry> entries = {
      {{same_before, same_after, "a.png"}, "same", same, "", ""},
      {{removed, "", "b.png"}, "removed", std::nullopt, "", ""},
      {{"", added, "c.png"}, "added", std::nullopt, "", ""},
      {{dir.File("old/d.png"), dir.File("new/d.png"), "d.png"},
       "failed",
       std::nullopt,
       "",
       "无法读取 <d.png>"},
      {{changed_before, changed_after, odd}, "changed", comparison, "", ""},
  };
  const std::string report = dir.File("out/report.html");
  std::filesystem::create_directories(dir.File("out"));
  WriteCompareReport(report, entries);
  const std::string page = ReadBytes(report);

  // Changed, failed, added, removed, same.
  const size_t changed = Where(page, "data-name=\"x&lt;&amp;&quot;&apos;&gt;.png\"");
  const size_t failed = Where(page, "data-name=\"d.png\"");
  const size_t added_at = Where(page, "data-name=\"c.png\"");
  const size_t removed_at = Where(page, "data-name=\"b.png\"");
  const size_t same_at = Where(page, "data-name=\"a.png\"");
  EXPECT_LT(changed, failed);
  EXPECT_LT(failed, added_at);
  EXPECT_LT(added_at, removed_at);
  EXPECT_LT(removed_at, same_at);
  // No place on the page may hold the raw name, whether in text, attribute or link.
  EXPECT_EQ(page.find("x<&"), std::string::npos);
  Where(page, "无法读取 &lt;d.png&gt;");
  Where(page, texts::kReportNoThumbnail);
  Where(page, "lang=\"zh-CN\"");

  // The pictures are linked from the report's folder, the name escaped
  // for an address and then for the page.
  Where(page, "href=\"../new/x%3C%26%22%27%3E.png\"");
  Where(page, "href=\"../old/b.png\"");

  // Both regions with their rectangles; crops where a side has rows.
  Where(page,
        "data-kind=\"changed\" data-before=\"0,100,400,50\" data-after=\"0,120,400,50\" "
        "data-before-crop=\"report_files/0001-before-r1.png\" data-before-size=\"400,50\" "
        "data-after-crop=\"report_files/0001-after-r1.png\" data-after-size=\"400,50\"");
  // With no rows before, the region has no before-crop attributes, and the after crop follows the
  // rectangles directly.
  Where(page,
        "data-kind=\"inserted\" data-before=\"0,500,400,0\" data-after=\"0,520,400,30\" "
        "data-after-crop=\"report_files/0001-after-r2.png\" data-after-size=\"400,30\">");
  // Files are numbered by place on the page: the changed pair is 0001 although it is the last
  // entry given.
  const Read crop = ReadPicture(dir.File("out/report_files/0001-after-r1.png"));
  EXPECT_EQ(crop.height, 50);
  ExpectColour(crop, 0, 0, kGreen);
  ExpectColour(crop, 399, 49, kGreen);
  ExpectColour(ReadPicture(dir.File("out/report_files/0001-before-r1.png")), 0, 0, kGrey);

  // Thumbnails, lazily loaded, as large as the page says.
  Where(page,
        "<img class=\"thumb\" loading=\"lazy\" alt=\"\" "
        "src=\"report_files/0001-after.png\" width=\"200\" height=\"500\">");
  const Read thumbnail = ReadPicture(dir.File("out/report_files/0001-after.png"));
  EXPECT_EQ(thumbnail.width, 200);
  EXPECT_EQ(thumbnail.height, 500);
  // An added picture has just an after thumbnail and a removed one just a before; the unchanged
  // pair has both. Number 0002 belongs to the failed pair, which gets none.
  for (const char* name : {"0001-before.png", "0003-after.png", "0004-before.png",
                           "0005-before.png", "0005-after.png"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("out/report_files/") + name))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/report_files/0002-before.png")));
}

}  // namespace
}  // namespace orvantis
