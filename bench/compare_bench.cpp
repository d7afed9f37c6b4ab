// The comparison of two long page pictures: time and peak memory of
// ComparePictures on PNG pairs 1,400 pixels wide, with a band inserted near
// the top and a block changed further down. Each comparison runs in a child
// process so its peak memory is its own. Prints figures; asserts nothing.
//
//   compare_bench [HEIGHT ...]        the pairs (default 20000 and 1000000)
//   compare_bench --report-set [BINARY ...]
//       the compare command on two folders of 1,001 pairs (1,000 pictures
//       1,280 x 3,000, 100 of them changed, and one pair 1,280 x 200,000),
//       without and with --report, taking turns, two rounds: wall time and
//       peak memory; given several binaries (a change and its base), each
//       in turn in every round
//   compare_bench --write-pair block|band HEIGHT BEFORE AFTER
//       writes one pair of the same height for other programs to compare:
//       a block changed, or a band inserted near the top (AFTER cut at
//       BEFORE's height)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compare/picture_compare.h"
#include "machine.h"
#include "page_picture.h"
#include "picture/image_file.h"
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
void WritePage(const std::string& path, int height, bool banner, int block_at, int width = kWidth) {
  std::unique_ptr<ImageSink> sink = OpenImageFile(path, ImageFormat::kPng);
  sink->Begin(width, height);
  int top = 0;
  bool banner_drawn = !banner;
  for (int line = 0; top < height; ++line) {
    std::vector<int> items = {line};
    if (!banner_drawn && line == 20) {
      items = {-1};
      banner_drawn = true;
      --line;  // the banner goes before line 20
    }
    Bitmap24 rows = RenderPage(width, items);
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

// Runs `args` (a program and its arguments) with its standard output
// thrown away; prints its wall time and peak memory under `label`.
void RunTimed(const char* label, const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("  %-16s %7.2f s, peak %4ld MB, exit status %d\n", label, seconds,
              usage.ru_maxrss / 1024, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

int ReportSet(const std::vector<std::string>& binaries, int rounds) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  fs::create_directories(dir.File("old"));
  fs::create_directories(dir.File("new"));
  constexpr int kPictureWidth = 1280;
  WritePage(dir.File("page.png"), 3000, false, 0, kPictureWidth);
  WritePage(dir.File("changed.png"), 3000, false, 1500, kPictureWidth);
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.png", i);
    fs::copy_file(dir.File("page.png"), dir.File(std::string("old/") + name));
    fs::copy_file(dir.File(i % 10 == 0 ? "changed.png" : "page.png"),
                  dir.File(std::string("new/") + name));
  }
  WritePage(dir.File("old/tall.png"), 200000, false, 0, kPictureWidth);
  WritePage(dir.File("new/tall.png"), 200000 + kBannerHeight, true, 100000, kPictureWidth);
  std::printf("%s\n", bench::MachineLine().c_str());
  std::printf("1,001 pairs: 1,000 of 1,280 x 3,000 (100 changed), 1 of 1,280 x 200,000\n");
  for (int round = 1; round <= rounds; ++round) {
    for (size_t i = 0; i < binaries.size(); ++i) {
      const std::string& binary = binaries[i];
      const std::string run = std::to_string(round) + "-" + std::to_string(i);
      std::printf("round %d, %s\n", round, binary.c_str());
      RunTimed("without report", {binary, "compare", dir.File("old"), dir.File("new"), "-o",
                                  dir.File("diffs-" + run)});
      RunTimed("with --report", {binary, "compare", dir.File("old"), dir.File("new"), "-o",
                                 dir.File("report-diffs-" + run), "--report",
                                 dir.File("report-" + run + "/report.html")});
    }
  }
  std::printf("%s\n", bench::MachineLine().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--report-set") == 0) {
    std::vector<std::string> binaries(argv + 2, argv + argc);
    if (binaries.empty()) binaries.push_back(ORVANTIS_BINARY_PATH);
    return ReportSet(binaries, 2);
  }
  if (argc == 6 && std::strcmp(argv[1], "--write-pair") == 0) {
    const int height = std::atoi(argv[3]);
    const bool band = std::strcmp(argv[2], "band") == 0;
    WritePage(argv[4], height, false, 0);
    WritePage(argv[5], height, band, band ? 0 : height / 2);
    return 0;
  }
  std::printf("%s\n", bench::MachineLine().c_str());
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
