// `orvantis capture --mask` and `--selector`: the real binary on pages from
// a server inside the test. The masks are the elements' boxes in the
// picture's pixels, in the report line and in the file, and `orvantis
// compare` leaves them out; a picture of one element is that element whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/command_run.h"
#include "integration/test_server.h"
#include "picture/image_reader.h"
#include "png_decode.h"
#include "temp_dir.h"

namespace orvantis::testing {
namespace {

// Boxes at known CSS places, one below the first view, on a page taller
// than the view; and a text that is new at every load.
constexpr const char* kMaskedPage =
    "<!doctype html><html><head><style>"
    "body { margin: 0; background: #fff; height: 2000px; }"
    "div { position: absolute; }"
    "#a { left: 10px; top: 20px; width: 30px; height: 40px; background: #f00; }"
    "#b { left: 100px; top: 1500px; width: 50px; height: 10px; background: #00f; }"
    "#clock { left: 200px; top: 300px; width: 220px; height: 40px; font: 30px monospace; }"
    "</style></head><body><div id='a'></div><div id='b'></div><div id='clock'></div><script>"
    "document.getElementById('clock').textContent ="
    " String(Date.now() % 100000) + String(Math.random()).slice(2, 8);"
    "</script></body></html>";

// An element taller than the view in a box that scrolls: its top ten rows
// red, a blue band at 1000 to 1010, its bottom ten rows green, white
// between; the box shows 300 of its 1500 pixels.
constexpr const char* kScrollingBoxPage =
    "<!doctype html><html><head><style>"
    "body { margin: 0; background: #fff; }"
    "#box { position: absolute; left: 100px; top: 100px; width: 200px; height: 300px;"
    " overflow: auto; background: #eee; }"
    "#tall { width: 150px; height: 1500px; background: linear-gradient(to bottom,"
    " #f00 0 10px, #fff 10px 1000px, #00f 1000px 1010px, #fff 1010px 1490px, #0f0 1490px); }"
    "</style></head><body><div id='box'><div id='tall'></div></div></body></html>";

class CaptureMasks : public ::testing::Test {
 protected:
  CommandResult Run(std::vector<std::string> args) { return RunProgram(args, out_.path()); }
  std::string File(const std::string& name) const { return out_.path() + "/" + name; }

  TestServer server_;
  TempDir out_;
};

std::vector<int> RgbAt(const DecodedPng& png, int x, int y) {
  const uint8_t* at = png.rgb.data() + (size_t(y) * size_t(png.width) + size_t(x)) * 3;
  return {at[0], at[1], at[2]};
}

TEST_F(CaptureMasks, MasksAreTheElementsBoxesInThePicturesPixels) {
  server_.AddPage("/masked.html", kMaskedPage);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const auto s = [scale](int css) { return std::to_string(css * scale); };
    for (const char* extension : {"png", "jpg", "bmp"}) {
      SCOPED_TRACE(extension);
      const std::string name = "shot-" + std::to_string(scale) + "." + extension;
      const CommandResult result =
          Run({"capture", "--width", "800", "--scale", std::to_string(scale), "--mask", "#a",
               "--mask", "#b, #nothing", "-o", name, server_.Url("/masked.html")});
      ASSERT_EQ(result.exit_status, 0) << result.err;
      const std::string masks = "\"masks\":[{\"x\":" + s(10) + ",\"y\":" + s(20) +
                                ",\"width\":" + s(30) + ",\"height\":" + s(40) +
                                "},{\"x\":" + s(100) + ",\"y\":" + s(1500) + ",\"width\":" + s(50) +
                                ",\"height\":" + s(10) + "}]";
      EXPECT_NE(result.out.find(masks), std::string::npos) << result.out;
      const std::vector<PictureMask> expected = {
          {10 * scale, 20 * scale, 30 * scale, 40 * scale},
          {100 * scale, 1500 * scale, 50 * scale, 10 * scale}};
      EXPECT_EQ(OpenImageReader(File(name))->masks(), expected);
    }
  }
  // The masked pixels themselves are drawn as they are.
  const DecodedPng png = DecodePngBytes(ReadBytes(File("shot-2.png")));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(RgbAt(png, 20, 40), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(RgbAt(png, 79, 119), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(RgbAt(png, 80, 119), (std::vector<int>{255, 255, 255}));
}

TEST_F(CaptureMasks, APageWithAClockComparesSameOnlyWithItsMask) {
  server_.AddPage("/clock.html", kMaskedPage);
  for (const bool masked : {true, false}) {
    SCOPED_TRACE(masked);
    for (const char* name : {"first.png", "second.png"}) {
      std::vector<std::string> args = {"capture", "--width", "800", "-o", name};
      if (masked) args.insert(args.end(), {"--mask", "#clock"});
      args.push_back(server_.Url("/clock.html"));
      const CommandResult result = Run(args);
      ASSERT_EQ(result.exit_status, 0) << result.err;
    }
    const CommandResult compared = Run({"compare", "first.png", "second.png"});
    const auto reports = compared.ReportsOn("out");
    ASSERT_EQ(reports.size(), 1u) << compared.out << compared.err;
    if (masked) {
      EXPECT_EQ(compared.exit_status, 0);
      EXPECT_EQ(Member(reports[0], "status"), "same");
      EXPECT_EQ(Member(reports[0], "changed_pixels"), "0");
      EXPECT_GT(std::stoll(Member(reports[0], "ignored.masked")), 0);
    } else {
      EXPECT_EQ(compared.exit_status, 1);
      EXPECT_EQ(Member(reports[0], "status"), "changed");
      EXPECT_EQ(Member(reports[0], "ignored"), "");
    }
  }
  // The same unmasked pair compares same with the clock's box given by hand.
  const CommandResult by_hand =
      Run({"compare", "--mask-rect", "200,300,220,40", "first.png", "second.png"});
  EXPECT_EQ(by_hand.exit_status, 0) << by_hand.out;
}

TEST_F(CaptureMasks, ASelectedElementIsCapturedWholeAtItsCssSize) {
  server_.AddPage("/box.html", kScrollingBoxPage);
  const std::vector<int> red = {255, 0, 0};
  const std::vector<int> blue = {0, 0, 255};
  const std::vector<int> green = {0, 255, 0};
  const std::vector<int> white = {255, 255, 255};
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const std::string name = "tall-" + std::to_string(scale) + ".png";
    const CommandResult result =
        Run({"capture", "--width", "800", "--scale", std::to_string(scale), "--selector",
             "#box > #tall", "-o", name, server_.Url("/box.html")});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const DecodedPng png = DecodePngBytes(ReadBytes(File(name)));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 150 * scale);
    ASSERT_EQ(png.height, 1500 * scale);
    const auto at = [&](int x, int y) { return RgbAt(png, x * scale, y * scale); };
    // Away from the colours' edges, which the gradient may blend.
    EXPECT_EQ(at(0, 0), red);
    EXPECT_EQ(at(149, 7), red);
    EXPECT_EQ(at(75, 13), white);
    EXPECT_EQ(at(75, 1002), blue);
    EXPECT_EQ(at(75, 1007), blue);
    EXPECT_EQ(at(75, 1013), white);
    EXPECT_EQ(at(0, 1499), green);
  }
  // Padding: the page around it, up to the page's bottom (the box, laid out
  // whole, ends the page at 1600).
  const CommandResult padded = Run({"capture", "--width", "800", "--selector", "#tall", "--padding",
                                    "20", "-o", "padded.png", server_.Url("/box.html")});
  ASSERT_EQ(padded.exit_status, 0) << padded.err;
  const DecodedPng png = DecodePngBytes(ReadBytes(File("padded.png")));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 190);
  EXPECT_EQ(png.height, 1520);
  EXPECT_EQ(RgbAt(png, 5, 5), white);
  EXPECT_EQ(RgbAt(png, 20, 20), red);
  EXPECT_EQ(RgbAt(png, 20, 1025), blue);
}

TEST_F(CaptureMasks, NoMatchFailsThatPictureNamingTheSelectorAndTheNextIsMade) {
  server_.AddPage("/without.html", "<!doctype html><p>nothing to see</p>");
  server_.AddPage("/with.html", kScrollingBoxPage);
  const CommandResult result =
      Run({"capture", "--width", "800", "--selector", "#tall", "-o", "{n}.png",
           server_.Url("/without.html"), server_.Url("/with.html")});
  EXPECT_EQ(result.exit_status, 1);
  const auto reports = result.ReportsOn("out");
  ASSERT_EQ(reports.size(), 2u) << result.out;
  EXPECT_EQ(Member(reports[0], "status"), "failed");
  EXPECT_EQ(Member(reports[0], "error"), "网页中没有匹配选择器的元素：#tall");
  EXPECT_EQ(Member(reports[1], "status"), "ok");
  EXPECT_EQ(Member(reports[1], "picture_width"), "150");
  EXPECT_TRUE(ReadBytes(File("1.png")).empty());
  EXPECT_FALSE(ReadBytes(File("2.png")).empty());
}

}  // namespace
}  // namespace orvantis::testing
