// The compare command's HTML report opened from disk in the real engine:
// the pairs in their order, and a click on a region showing it at full size
// in both pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/webkit_engine.h"
#include "integration/command_run.h"
#include "integration/gui_harness.h"
#include "page_picture.h"
#include "picture/image_file.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::CommandResult;
using testing::FileUri;
using testing::FillRgb;
using testing::RenderPage;
using testing::RunningForm;
using testing::RunProgram;
using testing::RunUntil;
using testing::TempDir;
using testing::TextLines;

TEST(CompareReport, OpensFromDiskAndShowsARegionInBothPictures) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.File("old"));
  fs::create_directories(dir.File("new"));
  const Bitmap24 page = RenderPage(300, TextLines(60));
  SaveImage(page, dir.File("old/a same.png"), ImageFormat::kPng);
  SaveImage(page, dir.File("new/a same.png"), ImageFormat::kPng);
  SaveImage(page, dir.File("new/b <added>.png"), ImageFormat::kPng);
  SaveImage(page, dir.File("old/c.png"), ImageFormat::kPng);
  Bitmap24 changed = RenderPage(300, TextLines(60));
  FillRgb(changed, 0, 200, 300, 40, 230, 20, 20);
  SaveImage(changed, dir.File("new/c.png"), ImageFormat::kPng);

  const CommandResult result =
      RunProgram({"compare", "old", "new", "--report", "out/report.html"}, dir.path());
  EXPECT_EQ(result.exit_status, 1) << result.err;
  ASSERT_TRUE(fs::is_regular_file(dir.File("out/report.html"))) << result.err;
  EXPECT_TRUE(fs::is_regular_file(dir.File("out/report_files/diff/c.png.diff.png")));
  // The small pictures the comparisons made, under the page's names only.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.File("out/report_files"))) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{"0001-after-r1.png", "0001-after.png", "0001-before-r1.png",
                                      "0001-before.png", "0001-diff.png", "0002-after.png",
                                      "0003-after.png", "0003-before.png", "diff"}));

  TempDir config;
  RunningForm running(config.path());
  ASSERT_TRUE(running.Load(FileUri(dir.File("out/report.html"))));
  WebKitEngine& engine = running->engine();

  EXPECT_EQ(engine.EvaluateScript("Array.from(document.querySelectorAll('.pair'))"
                                  ".map(e => e.dataset.name + ':' + e.dataset.status).join('|')"),
            "c.png:changed|b <added>.png:added|a same.png:same");
  EXPECT_EQ(engine.EvaluateScript("document.querySelectorAll('.pair')[0]"
                                  ".querySelectorAll('img.thumb').length"),
            "3");
  EXPECT_EQ(engine.EvaluateScript("String(document.getElementById('panel').hidden)"), "true");
  // The region, as the command found it: the rows of the red band.
  const std::string after =
      engine.EvaluateScript("document.querySelector('.region').dataset.after");
  ASSERT_EQ(engine.EvaluateScript("document.querySelector('.region').dataset.kind"), "changed");
  EXPECT_NE(after.find(",300,"), std::string::npos) << after;

  engine.EvaluateScript("document.querySelector('.region').click(); 0");
  const char* loaded =
      "['before','after'].every(s => { const i = document.getElementById('crop-' + s);"
      " return !i.hidden && i.complete && i.naturalWidth > 0; })";
  ASSERT_TRUE(RunUntil([&] { return engine.EvaluateScript(loaded) == "true"; }))
      << engine.EvaluateScript("document.getElementById('crop-after').outerHTML");
  EXPECT_EQ(engine.EvaluateScript("String(document.getElementById('panel').hidden)"), "false");
  for (const char* side : {"before", "after"}) {
    SCOPED_TRACE(side);
    const std::string crop = std::string("document.getElementById('crop-") + side + "')";
    const std::string rect = "document.querySelector('.region').dataset." + std::string(side);
    // Shown at the region's own size, from a crop of that size.
    EXPECT_EQ(
        engine.EvaluateScript("(() => { const b = " + crop +
                              ".getBoundingClientRect();"
                              " return Math.round(b.width) + ',' + Math.round(b.height); })()"),
        engine.EvaluateScript(rect + ".split(',').slice(2).join(',')"));
    EXPECT_EQ(engine.EvaluateScript(crop + ".naturalWidth + ',' + " + crop + ".naturalHeight"),
              engine.EvaluateScript(rect + ".split(',').slice(2).join(',')"));
    EXPECT_EQ(engine.EvaluateScript("String(" + crop +
                                    ".getBoundingClientRect().height > 0 && "
                                    "getComputedStyle(" +
                                    crop + ").display !== 'none')"),
              "true");
  }
}

// Writes `picture` as a PNG that records `masks`.
void SaveWithMasks(const Bitmap24& picture, const std::string& path,
                   const std::vector<PictureMask>& masks) {
  const auto sink = OpenImageFile(path, ImageFormat::kPng);
  sink->SetMasks(masks);
  sink->Begin(picture.width(), picture.height());
  sink->WriteRows(picture, picture.height());
  sink->Finish();
}

// The masks the pictures record are drawn hatched over their thumbnails,
// at their places, and over the crops of a region they fall in.
TEST(CompareReport, HatchesTheMasksOverThumbnailsAndCrops) {
  TempDir dir;
  const Bitmap24 page = RenderPage(300, TextLines(60));
  SaveWithMasks(page, dir.File("before.png"), {{30, 90, 60, 30}});
  Bitmap24 changed = RenderPage(300, TextLines(60));
  FillRgb(changed, 0, 200, 300, 40, 230, 20, 20);
  FillRgb(changed, 30, 90, 60, 30, 20, 20, 230);  // masked: no change
  SaveWithMasks(changed, dir.File("after.png"), {{30, 90, 60, 30}, {0, 210, 45, 12}});

  const CommandResult result =
      RunProgram({"compare", "before.png", "after.png", "--report", "out/report.html"}, dir.path());
  ASSERT_EQ(result.exit_status, 1) << result.err;
  // The pixels under the masks that differ, at most all of them.
  const size_t ignored = result.out.find("\"ignored\":{\"masked\":");
  ASSERT_NE(ignored, std::string::npos) << result.out;
  const long masked = std::stol(result.out.substr(ignored + 20));
  EXPECT_GT(masked, 60 * 30);
  EXPECT_LE(masked, 60 * 30 + 45 * 12);

  TempDir config;
  RunningForm running(config.path());
  ASSERT_TRUE(running.Load(FileUri(dir.File("out/report.html"))));
  WebKitEngine& engine = running->engine();
  // Each mask's box against its picture's, as left,top,width,height.
  const auto boxes = [&](const std::string& masks, const std::string& picture) {
    return engine.EvaluateScript(
        "(() => { const p = " + picture +
        ".getBoundingClientRect();"
        " return Array.from(" +
        masks +
        ").map(m => { const b = m.getBoundingClientRect();"
        " return [b.left - p.left, b.top - p.top, b.width, b.height].map(Math.round).join(',');"
        " }).join('|'); })()");
  };
  // The thumbnails are 200 pixels wide: two thirds of the pictures.
  const std::string figures = "document.querySelectorAll('.pair figure')";
  EXPECT_EQ(boxes(figures + "[0].querySelectorAll('.mask')", figures + "[0].querySelector('img')"),
            "20,60,40,20");
  EXPECT_EQ(boxes(figures + "[1].querySelectorAll('.mask')", figures + "[1].querySelector('img')"),
            "20,60,40,20|0,140,30,8");
  EXPECT_EQ(engine.EvaluateScript(
                "getComputedStyle(document.querySelector('.mask')).backgroundImage.includes("
                "'repeating-linear-gradient')"),
            "true");

  engine.EvaluateScript("document.querySelector('.region').click(); 0");
  ASSERT_TRUE(RunUntil([&] {
    return engine.EvaluateScript(
               "String(document.getElementById('crop-after').complete && "
               "document.querySelectorAll('#panel .mask').length === 1)") == "true";
  }));
  // The crop of the band starts at its row 200: the mask is 10 rows down.
  EXPECT_EQ(
      boxes("document.querySelectorAll('#panel .mask')", "document.getElementById('crop-after')"),
      "0,10,45,12");
}

}  // namespace
}  // namespace orvantis
