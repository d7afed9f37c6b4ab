// Figures of the whole-page capture on the real engine, printed, not
// asserted: generated pages 1,800 px wide and 3,000, 20,000 and 60,000 px
// tall, at simulated widths 1024 and 1400, saved as BMP and as JPEG. For
// each: wall time of the capture and of the save, tiles drawn, time per
// tile, peak resident memory of this process and of the web process, and
// the engine's own full-document snapshot of the same page as the reference
// where its surface allows (up to 32,767 px).
//
// Run: NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/capture_bench
#include <dirent.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "browser/webkit_engine.h"
#include "capture/image_file.h"
#include "capture/page_capture.h"
#include "integration/band_page.h"
#include "integration/gui_harness.h"

namespace {

using orvantis::Bitmap24;
using orvantis::Engine;
using orvantis::ImageFormat;
using orvantis::PageMetrics;
using orvantis::ScrollPosition;
using orvantis::WebKitEngine;
using Clock = std::chrono::steady_clock;

// The engine's surface limit per side, past which it cannot draw the whole
// document at once.
constexpr int kSurfaceLimit = 32767;
constexpr double kMiB = 1024.0 * 1024.0;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Passes everything to the real engine, counting the drawn tiles and the
// time spent waiting for scrolls and draws.
class CountingEngine final : public Engine {
 public:
  explicit CountingEngine(WebKitEngine& engine) : engine_(engine) {}
  void Navigate(const std::string& address) override { engine_.Navigate(address); }
  void GoBack() override { engine_.GoBack(); }
  void GoForward() override { engine_.GoForward(); }
  void Refresh() override { engine_.Refresh(); }
  void Stop() override { engine_.Stop(); }
  std::string LocationURL() override { return engine_.LocationURL(); }
  bool HasHtmlDocument() override { return engine_.HasHtmlDocument(); }
  PageMetrics Measure() override { return engine_.Measure(); }
  ScrollPosition ScrollTo(int left, int top) override {
    const Clock::time_point start = Clock::now();
    const ScrollPosition reached = engine_.ScrollTo(left, top);
    scroll_ms += MsSince(start);
    return reached;
  }
  int DeviceScale() override { return engine_.DeviceScale(); }
  Bitmap24 DrawVisible() override {
    ++tiles;
    const Clock::time_point start = Clock::now();
    Bitmap24 tile = engine_.DrawVisible();
    draw_ms += MsSince(start);
    return tile;
  }
  int tiles = 0;
  double scroll_ms = 0;
  double draw_ms = 0;

 private:
  WebKitEngine& engine_;
};

// -- Memory of this process and its web processes, from /proc.

std::map<int, int> ParentsOfAllProcesses() {
  std::map<int, int> parents;
  DIR* proc = opendir("/proc");
  if (!proc) return parents;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name in parentheses may hold spaces; the parent follows the state.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    parents[pid] = parent;
  }
  closedir(proc);
  return parents;
}

bool IsWebProcess(int pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string program;
  std::getline(cmdline, program, '\0');
  return program.find("WebKitWebProcess") != std::string::npos;
}

// Web processes started by this process, also through the sandbox's
// launcher, which sits between them.
std::vector<int> WebProcesses() {
  const std::map<int, int> parents = ParentsOfAllProcesses();
  const int self = getpid();
  std::vector<int> found;
  for (const auto& [pid, parent] : parents) {
    if (!IsWebProcess(pid)) continue;
    for (int up = parent; up > 1;) {
      if (up == self) {
        found.push_back(pid);
        break;
      }
      auto it = parents.find(up);
      up = it == parents.end() ? 0 : it->second;
    }
  }
  return found;
}

// Peak resident set since the last reset, in bytes (0 when unreadable).
double PeakResident(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024.0;
  }
  return 0;
}

void ResetPeak(int pid) {
  std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
  clear << "5";
}

struct Peaks {
  double own = 0;
  double web = 0;  // the largest web process
};

void ResetPeaks() {
  ResetPeak(getpid());
  for (int pid : WebProcesses()) ResetPeak(pid);
}

Peaks ReadPeaks() {
  Peaks peaks;
  peaks.own = PeakResident(getpid());
  for (int pid : WebProcesses()) peaks.web = std::max(peaks.web, PeakResident(pid));
  return peaks;
}

// -- The runs.

// Each figure is the median of this many runs; peaks are the largest seen.
constexpr int kRepeats = 3;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Row {
  int page_height = 0;
  int width = 0;
  const char* format = "";
  int tiles = 0;
  double capture_ms = 0;
  double scroll_ms = 0;  // of capture_ms, waiting for scrolls
  double draw_ms = 0;    // of capture_ms, waiting for draws
  double save_ms = 0;
  Peaks peaks;
  double image_bytes = 0;
  std::string failure;
};

struct Reference {
  double ms = -1;  // -1: the engine cannot draw the page at once
  Peaks peaks;
};

Row CaptureAndSave(WebKitEngine& engine, const std::string& out_dir, ImageFormat format) {
  Row row;
  row.format = format == ImageFormat::kBmp ? "BMP" : "JPEG";
  std::vector<double> capture, scroll, draw, save;
  try {
    for (int run = 0; run < kRepeats; ++run) {
      CountingEngine counting(engine);
      ResetPeaks();
      const Clock::time_point start = Clock::now();
      const Bitmap24 page = orvantis::CapturePage(counting);
      capture.push_back(MsSince(start));
      scroll.push_back(counting.scroll_ms);
      draw.push_back(counting.draw_ms);
      row.tiles = counting.tiles;
      row.image_bytes = double(page.width()) * page.height() * 3;
      const std::string path = out_dir + (format == ImageFormat::kBmp ? "/page.bmp" : "/page.jpg");
      const Clock::time_point save_start = Clock::now();
      orvantis::SaveImage(page, path, format);
      save.push_back(MsSince(save_start));
      const Peaks peaks = ReadPeaks();
      row.peaks.own = std::max(row.peaks.own, peaks.own);
      row.peaks.web = std::max(row.peaks.web, peaks.web);
      std::remove(path.c_str());
    }
  } catch (const orvantis::Error& error) {
    row.failure = error.what();
    return row;
  }
  row.capture_ms = Median(capture);
  row.scroll_ms = Median(scroll);
  row.draw_ms = Median(draw);
  row.save_ms = Median(save);
  return row;
}

Reference DrawWholeDocument(WebKitEngine& engine, int page_height) {
  Reference reference;
  if (page_height > kSurfaceLimit) return reference;
  std::vector<double> times;
  try {
    for (int run = 0; run < kRepeats; ++run) {
      ResetPeaks();
      const Clock::time_point start = Clock::now();
      const Bitmap24 whole = engine.DrawFullDocument();
      times.push_back(MsSince(start));
      const Peaks peaks = ReadPeaks();
      reference.peaks.own = std::max(reference.peaks.own, peaks.own);
      reference.peaks.web = std::max(reference.peaks.web, peaks.web);
    }
  } catch (const orvantis::Error& error) {
    std::printf("  engine snapshot of %d px failed: %s\n", page_height, error.what());
    return reference;
  }
  reference.ms = Median(times);
  return reference;
}

void PrintRow(const Row& r, const Reference& reference) {
  if (!r.failure.empty()) {
    std::printf("%6d %5d %-4s | failed: %s\n", r.page_height, r.width, r.format, r.failure.c_str());
    return;
  }
  const double limit = r.image_bytes + 300 * kMiB;
  std::string goals = r.peaks.own <= limit ? "mem ok" : "MEM OVER";
  char snapshot[24] = "n/a";
  char ratio[16] = "-";
  if (reference.ms >= 0) {
    const double x = r.capture_ms / reference.ms;
    std::snprintf(snapshot, sizeof snapshot, "%.0f ms", reference.ms);
    std::snprintf(ratio, sizeof ratio, "%.2fx", x);
    goals += x <= 1.5 ? ", time ok" : ", TIME OVER";
  }
  std::printf(
      "%6d %5d %-4s | %5d %6.0f ms %7.1f %5.0f/%-5.0f %5.0f ms | %5.0f MB %5.0f MB | "
      "%5.0f MB %5.0f MB | %9s %6s | %s\n",
      r.page_height, r.width, r.format, r.tiles, r.capture_ms, r.capture_ms / std::max(1, r.tiles),
      r.scroll_ms, r.draw_ms, r.save_ms, r.peaks.own / kMiB, r.peaks.web / kMiB,
      r.image_bytes / kMiB, limit / kMiB, snapshot, ratio, goals.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  using namespace orvantis::testing;

  TempDir config;
  TempDir pages;
  TempDir out;
  RunningForm running(config.path());
  WebKitEngine& engine = running->engine();

  std::printf(
      "Capture of generated pages 1800 px wide (standards mode), device scale %d, "
      "median of %d runs.\n",
      engine.DeviceScale(), kRepeats);
  std::printf(
      "Goals: capture within 1.5x of the engine's full-document snapshot; peak memory "
      "of this process at most the page image (3 bytes/pixel) + 300 MB.\n\n");
  std::printf("%6s %5s %-4s | %5s %9s %7s %11s %8s | %8s %8s | %8s %8s | %9s %6s | %s\n", "height",
              "width", "fmt", "tiles", "capture", "ms/tile", "scroll/draw", "save", "own peak",
              "web peak", "image", "limit", "snapshot", "ratio", "goals");
  std::vector<std::pair<std::string, Reference>> references;
  for (int width : {1024, 1400}) {
    running->ApplySimulatedWidth(width, std::to_string(width));
    RunUntil([&] { return engine.widget().get_allocated_width() == width - 8; });
    for (int height : {3000, 20000, 60000}) {
      const std::string file = pages.File("page" + std::to_string(height) + ".html");
      WriteBytes(file, BandPageHtml({1800, height, true}));
      if (!running.Load(FileUri(file))) {
        std::printf("page of %d px did not load\n", height);
        continue;
      }
      // One draw first, so no measurement pays for the first paint.
      engine.DrawVisible();
      const Reference reference = DrawWholeDocument(engine, height);
      for (ImageFormat format : {ImageFormat::kBmp, ImageFormat::kJpeg}) {
        Row row = CaptureAndSave(engine, out.path(), format);
        row.page_height = height;
        row.width = width;
        PrintRow(row, reference);
        std::fflush(stdout);
      }
      if (reference.ms >= 0) {
        references.emplace_back(std::to_string(height) + " px at " + std::to_string(width),
                                reference);
      }
    }
  }
  std::printf(
      "\ncapture: scroll, draw and join of all tiles (scroll/draw: the part spent "
      "waiting for the engine's scrolls and draws, ms); save: writing the file. "
      "own/web peak: largest VmHWM of this process and of its web process during "
      "capture and save. snapshot: the engine's own full-document picture of the same "
      "page; ratio: capture / snapshot.\n");
  for (const auto& [name, reference] : references) {
    std::printf("  snapshot of %s: own peak %.0f MB, web peak %.0f MB\n", name.c_str(),
                reference.peaks.own / kMiB, reference.peaks.web / kMiB);
  }
  return 0;
}
