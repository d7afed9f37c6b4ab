// The capture written as it is drawn: bands of rows go to the file while
// the next tiles are drawn. The file must come out as if the whole picture
// had been written at once, and a capture that fails or is stopped at any
// point must leave the target as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"
#include "capture/page_capture.h"
#include "fake_engine.h"
#include "picture/background_writer.h"
#include "picture/image_file.h"
#include "png_decode.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::ColourAt;
using testing::FakeEngine;
using testing::ReadBytes;
using testing::SetPixel;
using testing::TempDir;
using testing::WriteBytes;
using Options = FakeEngine::Options;

constexpr ImageFormat kFormats[] = {ImageFormat::kBmp, ImageFormat::kJpeg, ImageFormat::kPng};

const char* NameOf(ImageFormat format) {
  return format == ImageFormat::kBmp ? "BMP" : format == ImageFormat::kJpeg ? "JPEG" : "PNG";
}

Options Page(int page_width, int page_height, int view_width, int view_height, int scale = 1) {
  Options options;
  options.page_width = page_width;
  options.page_height = page_height;
  options.view_width = view_width;
  options.view_height = view_height;
  options.device_scale = scale;
  return options;
}

// The whole page as the fake shows it, in device pixels.
Bitmap24 WholePage(FakeEngine& engine) {
  const int scale = engine.options().device_scale;
  Bitmap24 page(engine.ScrollWidth() * scale, engine.ScrollHeight() * scale);
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) SetPixel(page, x, y, ColourAt(x, y));
  }
  return page;
}

// The file the format's writer makes from the whole picture in one go.
std::string WrittenWhole(const Bitmap24& picture, ImageFormat format) {
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return "no temporary file";
  switch (format) {
    case ImageFormat::kBmp:
      WriteBmp(picture, out);
      break;
    case ImageFormat::kJpeg:
      WriteJpeg(picture, out);
      break;
    case ImageFormat::kPng:
      WritePng(picture, out);
      break;
  }
  std::string bytes(size_t(std::ftell(out)), '\0');
  std::rewind(out);
  const size_t read = std::fread(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  bytes.resize(read);
  return bytes;
}

std::string Prefix(const std::string& path) { return "无法写入图片文件 \"" + path + "\"："; }

struct BandCase {
  const char* name;
  Options options;
};

// A 300 x 200 view steps 176 rows and 276 columns; rows of tiles start at
// 0, 176, 352, ... (scale 2: device rows 0, 152, 304, ... from a 150 x 100
// view), clamped to the last scroll position.
const BandCase kBandCases[] = {
    {"one view exactly", Page(300, 200, 300, 200)},
    {"one row more than the view", Page(300, 201, 300, 200)},
    {"second row of tiles ends on the page end", Page(300, 376, 300, 200)},
    {"one row past two rows of tiles", Page(300, 377, 300, 200)},
    {"one row short of three rows of tiles", Page(300, 551, 300, 200)},
    {"many rows of tiles", Page(300, 2000, 300, 200)},
    // Two columns; rows of 903, 906 and 1431 bytes need 1, 2 and 3 bytes of padding.
    {"one column more than the view", Page(301, 600, 300, 200)},
    {"two columns", Page(302, 600, 300, 200)},
    {"two columns ending on a step", Page(477, 377, 300, 200)},
    {"scale 2, one view", Page(150, 100, 150, 100, 2)},
    {"scale 2, one row past a row of tiles", Page(151, 177, 150, 100, 2)},
    {"scale 2, many rows", Page(151, 1001, 150, 100, 2)},
    // Step 1: every band is one row.
    {"bands of one row", Page(101, 60, 100, 25)},
};

// A page that looked still and changes while it is drawn: the file begun
// for it is dropped, and the one written after the settle pass is whole.
TEST(CapturePageToFile, AChangeWhileDrawingLeavesOnlyTheSecondDrawing) {
  for (ImageFormat format : kFormats) {
    SCOPED_TRACE(NameOf(format));
    Options changing = Page(300, 2000, 300, 200);
    changing.still = true;
    changing.changes_from_draw = 4;
    FakeEngine engine(changing);
    TempDir dir;
    const std::string path = dir.File("page");
    CapturePageToFile(engine, path, format);
    const std::string written = ReadBytes(path);
    EXPECT_TRUE(written == WrittenWhole(WholePage(engine), format));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"page"});
    EXPECT_GT(engine.draw_count(), 4);
  }
}

TEST(CapturePageToFile, BandsMakeTheSameFileAsTheWholePicture) {
  for (const BandCase& c : kBandCases) {
    for (ImageFormat format : kFormats) {
      SCOPED_TRACE(std::string(c.name) + ", " + NameOf(format));
      FakeEngine engine(c.options);
      TempDir dir;
      const std::string path = dir.File("page");
      CapturePageToFile(engine, path, format);
      const std::string expected = WrittenWhole(WholePage(engine), format);
      // Compared without printing megabytes of bytes on a failure.
      const std::string written = ReadBytes(path);
      EXPECT_EQ(written.size(), expected.size());
      EXPECT_TRUE(written == expected);
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"page"});
    }
  }
}

TEST(CapturePageToFile, PngHoldsThePixelsOfTheBmp) {
  FakeEngine engine(Page(700, 900, 300, 200, 2));
  TempDir dir;
  CapturePageToFile(engine, dir.File("page.bmp"), ImageFormat::kBmp);
  CapturePageToFile(engine, dir.File("page.png"), ImageFormat::kPng);

  const testing::DecodedPng png = testing::DecodePngBytes(ReadBytes(dir.File("page.png")));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
  ASSERT_EQ(png.width, 1400);
  ASSERT_EQ(png.height, 1800);

  const std::string bmp = ReadBytes(dir.File("page.bmp"));
  const size_t stride = Bitmap24::StrideFor(1400);
  ASSERT_EQ(bmp.size(), 54 + stride * 1800);
  int64_t differing = 0;
  for (int y = 0; y < 1800; ++y) {
    const char* bmp_row = bmp.data() + 54 + stride * size_t(1800 - 1 - y);
    const uint8_t* png_row = png.rgb.data() + size_t(y) * 1400 * 3;
    for (int x = 0; x < 1400; ++x) {
      // Blue, green, red in the BMP; red, green, blue in the PNG.
      for (int c = 0; c < 3; ++c)
        differing += uint8_t(bmp_row[x * 3 + c]) != png_row[x * 3 + 2 - c];
    }
  }
  EXPECT_EQ(differing, 0);
}

// -- Failures and stops: the target keeps its old content, nothing else is left.

struct Outcome {
  std::string error;  // empty: cancelled
  int draws = 0;
};

Outcome CaptureOver(const std::string& path, ImageFormat format, const Options& options,
                    const CaptureControl& control = {}) {
  WriteBytes(path, "old content");
  FakeEngine engine(options);
  Outcome outcome;
  try {
    CapturePageToFile(engine, path, format, control);
    ADD_FAILURE() << "the capture succeeded";
  } catch (const CaptureCancelled&) {
  } catch (const Error& error) {
    outcome.error = error.what();
  }
  outcome.draws = engine.draw_count();
  EXPECT_EQ(ReadBytes(path), "old content");
  return outcome;
}

// A page of many rows of tiles whose files are a few megabytes at most.
const Options kTallPage = Page(600, 6000, 600, 300);
constexpr int kTallPageTiles = 22;  // tops 0, 276, ..., 5700

TEST(CapturePageToFile, StopsAndFailuresWhileDrawingKeepTheOldFile) {
  for (ImageFormat format : kFormats) {
    SCOPED_TRACE(NameOf(format));
    TempDir dir;
    const std::string path = dir.File("page.img");

    // Stopped before the tenth tile (checks also run while the page settles).
    int64_t drawn = 0;
    CaptureControl stop_at_ten;
    stop_at_ten.on_progress = [&](int64_t done, int64_t) { drawn = done; };
    stop_at_ten.check_stop = [&] {
      if (drawn == 9) throw CaptureCancelled();
    };
    Outcome outcome = CaptureOver(path, format, kTallPage, stop_at_ten);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.draws, 9);

    Options failing = kTallPage;
    failing.fail_draw_from = 12;
    outcome = CaptureOver(path, format, failing);
    EXPECT_EQ(outcome.error, "绘制页面失败（测试）");

    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"page.img"});
  }
}

// The process may write files only up to `bytes` while it lives; a larger
// write fails with EFBIG, as a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // fail the write, not the process
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = SIG_DFL;
  bool active_ = false;
};

size_t FileSize(ImageFormat format, const Options& options) {
  FakeEngine engine(options);
  TempDir dir;
  CapturePageToFile(engine, dir.File("size"), format);
  return ReadBytes(dir.File("size")).size();
}

TEST(CapturePageToFile, WriteFailureHalfwayKeepsTheOldFile) {
  for (ImageFormat format : kFormats) {
    SCOPED_TRACE(NameOf(format));
    const size_t full_size = FileSize(format, kTallPage);
    TempDir dir;
    const std::string path = dir.File("page.img");
    WriteBytes(path, "old content");
    Outcome outcome;
    {
      FileSizeLimit limit(full_size / 2);
      ASSERT_TRUE(limit.active());
      outcome = CaptureOver(path, format, kTallPage);
    }
    EXPECT_EQ(outcome.error.rfind(Prefix(path), 0), 0u) << outcome.error;
    EXPECT_NE(outcome.error.find(SystemReason(EFBIG)), std::string::npos) << outcome.error;
    if (format == ImageFormat::kBmp) {
      // The whole file is claimed before drawing.
      EXPECT_EQ(outcome.draws, 0);
    } else if (format == ImageFormat::kJpeg) {
      // The encoder writes as it goes; its failure stops the drawing a few
      // rows of tiles later at most, not at the end.
      EXPECT_LT(outcome.draws, kTallPageTiles);
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"page.img"});
  }
}

// A file system of its own, `bytes` large; mounting needs root.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

TEST(CapturePageToFile, FullDiskKeepsTheOldFile) {
  for (ImageFormat format : kFormats) {
    SCOPED_TRACE(NameOf(format));
    const size_t full_size = FileSize(format, kTallPage);
    // Room for the old file and about half the new one.
    SmallDisk disk((full_size / 2 + 8191) / 4096 * 4096);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string path = disk.dir().File("page.img");
    const Outcome outcome = CaptureOver(path, format, kTallPage);
    EXPECT_EQ(outcome.error.rfind(Prefix(path), 0), 0u) << outcome.error;
    if (format == ImageFormat::kBmp) {
      // Told before drawing, with the sizes that matter (the file is 10.3 MB).
      EXPECT_EQ(outcome.draws, 0);
      EXPECT_NE(outcome.error.find("磁盘空间不足：图片文件需要 11 MB，磁盘上仅剩 "),
                std::string::npos)
          << outcome.error;
    } else {
      EXPECT_NE(outcome.error.find(SystemReason(ENOSPC)), std::string::npos) << outcome.error;
    }
    EXPECT_EQ(disk.dir().Entries(), std::vector<std::string>{"page.img"});
  }
}

TEST(CaptureWorkingBytes, BoundedByTheViewNotThePage) {
  PageMetrics view_of_1016;
  view_of_1016.scroll_width = 1800;
  view_of_1016.visible_width = 1016;
  view_of_1016.visible_height = 910;
  std::vector<uint64_t> needed;
  for (int height : {3000, 60000, 1000000, INT_MAX}) {
    view_of_1016.scroll_height = height;
    needed.push_back(CaptureWorkingBytes(view_of_1016, 1));
  }
  EXPECT_EQ(needed.front(), needed.back());
  // A few bands of 1800 x 910 pixels (4.9 MB each) and a view.
  EXPECT_GT(needed.front(), 5 * 4'914'000u);
  EXPECT_LT(needed.front(), 64u << 20);
  // A page shorter than the view needs only its own rows in a band.
  view_of_1016.scroll_height = 100;
  EXPECT_LT(CaptureWorkingBytes(view_of_1016, 1), needed.front() / 2);
  // Twice the scale, four times the pixels.
  view_of_1016.scroll_height = 60000;
  EXPECT_GT(CaptureWorkingBytes(view_of_1016, 2), 3 * needed.front());
}

// -- Any sink: what the capture promises about Begin, WriteRows and Finish.

class RecordingSink : public ImageSink {
 public:
  void Begin(int width, int height) override {
    if (fail_begin) throw Error("开始失败（测试）");
    width_ = width;
    height_ = height;
  }
  void WriteRows(const Bitmap24& band, int count) override {
    if (++bands == fail_band) throw Error("写入失败（测试）");
    EXPECT_EQ(band.width(), width_);
    EXPECT_GE(band.height(), count);
    rows += count;
  }
  void Finish() override { finished = true; }

  bool fail_begin = false;
  int fail_band = 0;  // 1 = the first
  int bands = 0;
  int64_t rows = 0;
  bool finished = false;

 private:
  int width_ = 0;
  int height_ = 0;
};

TEST(CapturePageInto, SinkFailuresEndTheCaptureUnfinished) {
  {
    RecordingSink sink;
    sink.fail_begin = true;
    FakeEngine engine(kTallPage);
    EXPECT_THROW(CapturePageInto(engine, sink), Error);
    EXPECT_EQ(engine.draw_count(), 0);
  }
  {
    RecordingSink sink;
    sink.fail_band = 3;
    FakeEngine engine(kTallPage);
    try {
      CapturePageInto(engine, sink);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "写入失败（测试）");
    }
    EXPECT_FALSE(sink.finished);
    // Noticed within the bands that may be queued and the one being drawn.
    EXPECT_LE(engine.draw_count(), 3 + int(BackgroundWriter::kQueuedBands) + 1);
  }
  {
    RecordingSink sink;
    FakeEngine engine(kTallPage);
    CapturePageInto(engine, sink);
    EXPECT_TRUE(sink.finished);
    EXPECT_EQ(sink.rows, 6000);
    EXPECT_EQ(sink.bands, kTallPageTiles);  // one band per row of tiles
  }
}

}  // namespace
}  // namespace orvantis
