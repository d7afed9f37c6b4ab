// The comparison of two long page pictures: time and peak memory of
// ComparePictures on PNG pairs 1,400 pixels wide, with a band inserted near
// the top and a block changed further down. Each comparison runs in a child
// process so its peak memory is its own. Prints figures; asserts nothing.
// Heights on the command line (default 20000 and 1000000).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/image_file.h"
#include "capture/picture_compare.h"
#include "page_picture.h"
#include "temp_dir.h"

namespace {

using namespace orvantis;
using testing::kBannerHeight;
using testing::PageItemHeight;
using testing::RenderPage;

constexpr int kWidth = 1400;

// Writes a page of text lines `height` rows tall (the last line cut), with
// a banner after line 20 when `banner`, and a red block at row `block_at`
// (0: none), streamed line by line.
void WritePage(const std::string& path, int height, bool banner, int block_at) {
  std::unique_ptr<ImageSink> sink = OpenImageFile(path, ImageFormat::kPng);
  sink->Begin(kWidth, height);
  int top = 0;
  bool banner_drawn = !banner;
  for (int line = 0; top < height; ++line) {
    std::vector<int> items = {line};
    if (!banner_drawn && line == 20) {
      items = {-1};
      banner_drawn = true;
      --line;  // the banner goes before line 20
    }
    Bitmap24 rows = RenderPage(kWidth, items);
    if (block_at > 0 && block_at >= top && block_at < top + rows.height()) {
      testing::FillRgb(rows, 300, block_at - top, 200, 1, 200, 40, 40);
    }
    sink->WriteRows(rows, std::min(rows.height(), height - top));
    top += rows.height();
  }
  sink->Finish();
}

void Measure(const char* label, const std::string& before, const std::string& after) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const PictureComparison result = ComparePictures(before, after);
    std::printf("  %zu regions, %llu changed pixels\n", result.regions.size(),
                static_cast<unsigned long long>(result.changed_pixels));
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  struct rusage usage = {};
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %.2f s, peak %ld MB\n", label, seconds, usage.ru_maxrss / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> heights;
  for (int i = 1; i < argc; ++i) heights.push_back(std::atoi(argv[i]));
  if (heights.empty()) heights = {20000, 1000000};
  testing::TempDir dir;
  for (int height : heights) {
    const std::string before = dir.File("before.png");
    const std::string after = dir.File("after.png");
    WritePage(before, height, false, 0);
    WritePage(after, height + kBannerHeight, true, height / 2);
    std::printf("%d x %d PNG pair (a band inserted, a block changed)\n", kWidth, height);
    Measure("  compare", before, after);
    Measure("  compare, identical", before, before);
  }
  return 0;
}
