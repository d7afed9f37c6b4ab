// Figures of the whole-page capture to a file on the real engine, printed,
// not asserted. Generated pages at a simulated width of 1024: cell pages
// 1,800 px wide and 3,000 and 60,000 px tall, and a page of striped rows of
// text as wide as the view and 1,000,000 px tall (a BMP of 1,800 px by a
// million rows would pass 4 GB; a million pixels of cells take the engine
// minutes to lay out), saved as BMP, PNG and JPEG where the format holds
// them.
//
// Each capture runs in a fresh process of its own, so its peak memory is
// its own and not what an earlier capture left behind. For each: the time
// from the start of the capture to the file closed (renamed into place),
// against the time spent waiting for the engine's scrolls and tile draws in
// the same run (the floor of a capture that writes while it draws); the
// peak resident memory of the program's process during the capture and of
// its web process; the machine's load before and after.
//
// With --draw-cost page.html (or a height: a page of cells 1,800 px wide
// and that tall) instead: where a tile draw's time goes (the scroll, the
// engine's picture of the view, drawing the same view again unscrolled, our
// conversion and copy), against the same rows inside one picture of the
// whole document; then whole captures of the page to JPEG and PNG (time per
// tile, of which the engine's scrolls and draws). A third argument,
// --from-the-view, makes those whole captures copy their tiles from what the
// view shows, as the command's view does, instead of taking snapshots.
//
// Run: NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/capture_bench [runs]
#include <dirent.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/view_size.h"
#include "browser/engine_wait.h"
#include "browser/forwarding_engine.h"
#include "browser/snapshot_pixels.h"
#include "browser/webkit_engine.h"
#include "capture/page_capture.h"
#include "integration/band_page.h"
#include "integration/gui_harness.h"
#include "machine.h"
#include "picture/image_file.h"

namespace {

using orvantis::Bitmap24;
using orvantis::Engine;
using orvantis::ImageFormat;
using orvantis::PageMetrics;
using orvantis::ScrollPosition;
using orvantis::WebKitEngine;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kSimulatedWidth = 1024;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0;
  in >> one >> five;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f/%.2f", one, five);
  return text;
}

// Passes everything to the real engine, counting the drawn tiles and the
// time spent waiting for scrolls and draws.
class CountingEngine final : public orvantis::ForwardingEngine {
 public:
  explicit CountingEngine(WebKitEngine& engine) : ForwardingEngine(engine) {}
  ScrollPosition ScrollTo(int left, int top) override {
    const Clock::time_point start = Clock::now();
    const ScrollPosition reached = inner_.ScrollTo(left, top);
    scroll_ms += MsSince(start);
    return reached;
  }
  ScrollPosition CheckThenScrollTo(int left, int top, bool& page_changed) override {
    const Clock::time_point start = Clock::now();
    const ScrollPosition reached = inner_.CheckThenScrollTo(left, top, page_changed);
    scroll_ms += MsSince(start);
    return reached;
  }
  std::unique_ptr<orvantis::DrawnView> DrawVisible() override {
    ++tiles;
    const Clock::time_point start = Clock::now();
    std::unique_ptr<orvantis::DrawnView> view = inner_.DrawVisible();
    draw_ms += MsSince(start);
    return view;
  }
  // A draw and the scroll after it overlap: counted as drawing.
  orvantis::DrawnThenScrolled DrawThenScrollTo(int left, int top, bool check) override {
    ++tiles;
    const Clock::time_point start = Clock::now();
    orvantis::DrawnThenScrolled done = inner_.DrawThenScrollTo(left, top, check);
    draw_ms += MsSince(start);
    return done;
  }
  int tiles = 0;
  double scroll_ms = 0;
  double draw_ms = 0;

 private:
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

// A field of /proc/<pid>/status in bytes (0 when unreadable).
double StatusBytes(int pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) * 1024.0;
  }
  return 0;
}

// Makes the peak resident set start again from the current one.
void ResetPeak(int pid) {
  std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
  clear << "5";
}

// -- One capture, in a process of its own.

struct Result {
  bool ok = false;
  std::string failure;
  int tiles = 0;
  double total_ms = 0;  // start of the capture to the file closed
  double scroll_ms = 0;
  double draw_ms = 0;
  double own_before = 0;  // resident set when the capture started
  double own_peak = 0;    // peak resident set during the capture
  double web_peak = 0;
  double file_bytes = 0;
  std::string load_before;
  std::string load_after;
};

// Shows the page at the simulated width, loaded and drawn once, so no
// measurement pays for the first paint; false when it does not load.
bool ShowPage(orvantis::testing::RunningForm& running, const std::string& page_file) {
  WebKitEngine& engine = running->engine();
  running->ApplySimulatedWidth(kSimulatedWidth, std::to_string(kSimulatedWidth));
  orvantis::testing::RunUntil([&] {
    return engine.widget().get_allocated_width() == orvantis::ViewWidthFor(kSimulatedWidth);
  });
  engine.Navigate(orvantis::testing::FileUri(page_file));
  if (!running.WaitForLoad(600000)) return false;
  engine.DrawVisible();
  return true;
}

// Prints the result as one line the parent reads back.
int RunOne(int argc, char** argv) {
  const std::string page_file = argv[2];
  const ImageFormat format = orvantis::FormatNamed(argv[3]).value_or(ImageFormat::kPng);
  const std::string out_file = argv[4];
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  using namespace orvantis::testing;
  TempDir config;
  RunningForm running(config.path());
  WebKitEngine& engine = running->engine();
  if (!ShowPage(running, page_file)) {
    std::printf("FAILED page did not load\n");
    return 1;
  }

  Result r;
  r.load_before = LoadAverage();
  ResetPeak(getpid());
  for (int pid : WebProcesses()) ResetPeak(pid);
  r.own_before = StatusBytes(getpid(), "VmRSS:");
  CountingEngine counting(engine);
  const Clock::time_point start = Clock::now();
  try {
    orvantis::CapturePageToFile(counting, out_file, format);
  } catch (const orvantis::Error& error) {
    std::printf("FAILED %s\n", error.what());
    return 1;
  }
  r.total_ms = MsSince(start);
  r.own_peak = StatusBytes(getpid(), "VmHWM:");
  for (int pid : WebProcesses()) r.web_peak = std::max(r.web_peak, StatusBytes(pid, "VmHWM:"));
  std::ifstream file(out_file, std::ios::binary | std::ios::ate);
  r.file_bytes = double(file.tellg());
  r.load_after = LoadAverage();
  std::printf("RESULT %d %.1f %.1f %.1f %.0f %.0f %.0f %.0f %s %s\n", counting.tiles, r.total_ms,
              counting.scroll_ms, counting.draw_ms, r.own_before, r.own_peak, r.web_peak,
              r.file_bytes, r.load_before.c_str(), r.load_after.c_str());
  return 0;
}

// -- Where a tile draw's time goes, against the same rows inside one draw
// of the whole document.

cairo_surface_t* RawSnapshot(WebKitEngine& engine, WebKitSnapshotRegion region) {
  auto* view = WEBKIT_WEB_VIEW(engine.widget().gobj());
  orvantis::PendingReply reply;
  webkit_web_view_get_snapshot(view, region, WEBKIT_SNAPSHOT_OPTIONS_NONE, reply.cancellable(),
                               &orvantis::PendingReply::OnReady, reply.callback_data());
  GAsyncResult* result = reply.Wait(60000, [] { return false; });
  return webkit_web_view_get_snapshot_finish(view, result, nullptr);
}

const char* FormatName(ImageFormat format) {
  return format == ImageFormat::kBmp ? "BMP" : format == ImageFormat::kJpeg ? "JPEG" : "PNG";
}

int RunDrawCost(int argc, char** argv) {
  // A number instead of a file: a generated page of cells that tall.
  orvantis::testing::TempDir pages;
  std::string page_file = argv[2];
  if (const int height = std::atoi(argv[2]); height > 0 && std::to_string(height) == argv[2]) {
    page_file = pages.File("cells.html");
    orvantis::testing::WriteBytes(page_file, orvantis::testing::BandPageHtml({1800, height, true}));
  }
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  using namespace orvantis::testing;
  TempDir config;
  RunningForm running(config.path());
  WebKitEngine& engine = running->engine();
  const bool from_the_view = argc >= 4 && std::string(argv[3]) == "--from-the-view";
  if (from_the_view) {
    engine.DisableScreenCompositing();
    engine.CopyTilesFromView();
    // The view turns to its new drawing over a load.
    if (!running.Load("about:blank")) return 1;
  }
  if (!ShowPage(running, page_file)) return 1;
  const PageMetrics m = engine.Measure();
  const int step = m.visible_height - m.scrollbar_width - 24;
  Bitmap24 band(m.scroll_width, m.visible_height);

  std::vector<double> scroll, snap, again, convert, copy;
  for (int top = 0; top <= m.scroll_height - m.visible_height && scroll.size() < 40; top += step) {
    Clock::time_point t = Clock::now();
    engine.ScrollTo(0, top);
    scroll.push_back(MsSince(t));
    t = Clock::now();
    cairo_surface_t* surface = RawSnapshot(engine, WEBKIT_SNAPSHOT_REGION_VISIBLE);
    snap.push_back(MsSince(t));
    t = Clock::now();
    const Bitmap24 tile = orvantis::BitmapFromSurface(surface, orvantis::kViewInset);
    convert.push_back(MsSince(t));
    t = Clock::now();
    band.CopyBlock(tile, orvantis::kViewInset, orvantis::kViewInset, 0, 0, tile.width() - 4,
                   tile.height() - 4);
    copy.push_back(MsSince(t));
    cairo_surface_destroy(surface);
    // The same view again, with nothing changed since the last draw.
    t = Clock::now();
    cairo_surface_destroy(RawSnapshot(engine, WEBKIT_SNAPSHOT_REGION_VISIBLE));
    again.push_back(MsSince(t));
  }
  std::printf("%s\n", orvantis::bench::MachineLine().c_str());
  std::printf("page %d x %d, view %d x %d, %zu tiles (medians, ms)\n", m.scroll_width,
              m.scroll_height, m.visible_width, m.visible_height, scroll.size());
  std::printf(
      "  per tile: scroll %.1f, visible snapshot %.1f (same view again %.1f), "
      "conversion to 24 bits %.1f, copy into the band %.1f\n",
      Median(scroll), Median(snap), Median(again), Median(convert), Median(copy));
  // Whole captures of the same page, where scrolls, draws, conversion and
  // encoding run as the capture runs them.
  for (const ImageFormat format : {ImageFormat::kJpeg, ImageFormat::kPng}) {
    orvantis::testing::TempDir out;
    std::vector<double> per_tile, waits, finish;
    int64_t tiles = 0;
    for (int run = 0; run < 3; ++run) {
      CountingEngine counting(engine);
      const orvantis::CaptureResult result =
          orvantis::CapturePageToFile(counting, out.File("page"), format);
      tiles = result.tiles;
      per_tile.push_back(double(result.timings.tiles_us) / 1000.0 / double(result.tiles));
      waits.push_back((counting.scroll_ms + counting.draw_ms) / double(result.tiles));
      finish.push_back(double(result.timings.finish_us) / 1000.0);
    }
    std::printf(
        "  whole capture to %s, %lld tiles%s: %.1f per tile, of which scroll and draw calls "
        "%.1f; finishing %.0f\n",
        FormatName(format), static_cast<long long>(tiles),
        from_the_view ? " copied from the view" : "", Median(per_tile), Median(waits),
        Median(finish));
  }
  if (m.scroll_height <= 32767) {
    std::vector<double> whole, whole_convert;
    for (int run = 0; run < 3; ++run) {
      Clock::time_point t = Clock::now();
      cairo_surface_t* surface = RawSnapshot(engine, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT);
      whole.push_back(MsSince(t));
      t = Clock::now();
      orvantis::BitmapFromSurface(surface, 0);
      whole_convert.push_back(MsSince(t));
      cairo_surface_destroy(surface);
    }
    const double share = double(m.visible_height) / m.scroll_height;
    std::printf(
        "  whole document: snapshot %.0f (%.1f per view height), conversion %.0f "
        "(%.1f per view height)\n",
        Median(whole), Median(whole) * share, Median(whole_convert), Median(whole_convert) * share);
  }
  std::printf("%s\n", orvantis::bench::MachineLine().c_str());
  return 0;
}

Result RunInChild(const std::string& self, const std::string& page_file, ImageFormat format,
                  const std::string& out_file) {
  const std::string format_text = orvantis::FormatInfo(format).name;
  std::vector<const char*> args = {self.c_str(),        "--one",          page_file.c_str(),
                                   format_text.c_str(), out_file.c_str(), nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  Result r;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(args.data()), nullptr, G_SPAWN_DEFAULT, nullptr,
                    nullptr, &out, &err, &status, &error)) {
    r.failure = error->message;
    g_error_free(error);
    return r;
  }
  std::istringstream lines(out ? out : "");
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("FAILED ", 0) == 0) r.failure = line.substr(7);
    if (line.rfind("RESULT ", 0) != 0) continue;
    std::istringstream fields(line.substr(7));
    fields >> r.tiles >> r.total_ms >> r.scroll_ms >> r.draw_ms >> r.own_before >> r.own_peak >>
        r.web_peak >> r.file_bytes >> r.load_before >> r.load_after;
    r.ok = !fields.fail();
  }
  if (!r.ok && r.failure.empty()) r.failure = "no result; exit status " + std::to_string(status);
  g_free(out);
  g_free(err);
  return r;
}

// Rows of 100 px, each with a colour of its own and a line of text: a page
// as tall as wanted that the engine lays out in seconds.
std::string StripedPageHtml(int height) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
      "html, body { margin: 0; padding: 0; }\n"
      "div { height: 100px; font: 20px sans-serif; padding-left: 20px; }\n"
      "</style></head><body>\n";
  for (int row = 0; row * 100 < height; ++row) {
    const orvantis::testing::Rgb colour = orvantis::testing::CellColour(0, row);
    char line[160];
    std::snprintf(line, sizeof line,
                  "<div style=\"background:#%02x%02x%02x\">行 %d：模拟屏幕宽度 1024 像素</div>\n",
                  colour.red, colour.green, colour.blue, row);
    html += line;
  }
  return html + "</body></html>\n";
}

struct Case {
  int page_width;  // 0: the striped text page, as wide as the view
  int page_height;
  ImageFormat format;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--one") return RunOne(argc, argv);
  if (argc >= 3 && std::string(argv[1]) == "--draw-cost") return RunDrawCost(argc, argv);
  const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
  gchar* link = g_file_read_link("/proc/self/exe", nullptr);
  const std::string self = link != nullptr ? link : argv[0];
  g_free(link);
  using namespace orvantis::testing;
  TempDir pages;
  TempDir out;

  const Case cases[] = {
      {1800, 3000, ImageFormat::kBmp},  {1800, 3000, ImageFormat::kPng},
      {1800, 3000, ImageFormat::kJpeg}, {1800, 60000, ImageFormat::kBmp},
      {1800, 60000, ImageFormat::kPng}, {1800, 60000, ImageFormat::kJpeg},
      {0, 1000000, ImageFormat::kBmp},  {0, 1000000, ImageFormat::kPng},
  };
  std::printf(
      "Capture to a file at simulated width %d; each run in a fresh process; median of %d "
      "runs (peaks: the largest).\n%s at the start.\n",
      kSimulatedWidth, runs, orvantis::bench::MachineLine().c_str());
  std::printf(
      "Goals: peak memory of the program's process at most 300 MB; time to the file closed at "
      "most 1.1x the engine's scroll and draw waits.\n\n");
  std::printf("%-15s %-4s | %5s %9s %9s %9s %5s %6s | %8s %8s %8s | %8s | %s\n", "page", "fmt",
              "tiles", "to closed", "scroll", "draw", "ratio", "ms/t", "own rss", "own peak",
              "web peak", "file", "load before/after (1/5 min)");
  std::map<std::string, std::string> written;
  for (const Case& c : cases) {
    const std::string key = std::to_string(c.page_width) + "x" + std::to_string(c.page_height);
    if (!written.count(key)) {
      written[key] = pages.File("page" + key + ".html");
      WriteBytes(written[key], c.page_width > 0 ? BandPageHtml({c.page_width, c.page_height, true})
                                                : StripedPageHtml(c.page_height));
    }
    std::vector<double> total, scroll, draw, ratio;
    Result peak;
    std::string failure, loads;
    int tiles = 0;
    for (int run = 0; run < runs; ++run) {
      const Result r = RunInChild(self, written[key], c.format, out.File("page"));
      std::remove(out.File("page").c_str());
      if (!r.ok) {
        failure = r.failure;
        break;
      }
      tiles = r.tiles;
      total.push_back(r.total_ms);
      scroll.push_back(r.scroll_ms);
      draw.push_back(r.draw_ms);
      ratio.push_back(r.total_ms / (r.scroll_ms + r.draw_ms));
      peak.own_before = std::max(peak.own_before, r.own_before);
      peak.own_peak = std::max(peak.own_peak, r.own_peak);
      peak.web_peak = std::max(peak.web_peak, r.web_peak);
      peak.file_bytes = r.file_bytes;
      loads += (loads.empty() ? "" : ", ") + r.load_before + " " + r.load_after;
    }
    const std::string page =
        (c.page_width > 0 ? std::to_string(c.page_width) : std::string("text")) + " x " +
        std::to_string(c.page_height);
    if (!failure.empty()) {
      std::printf("%-15s %-4s | failed: %s\n", page.c_str(), FormatName(c.format), failure.c_str());
    } else {
      std::printf(
          "%-15s %-4s | %5d %6.0f ms %6.0f ms %6.0f ms %5.2f %6.1f | %5.0f MB %5.0f MB %5.0f MB | "
          "%5.0f MB | %s\n",
          page.c_str(), FormatName(c.format), tiles, Median(total), Median(scroll), Median(draw),
          Median(ratio), Median(draw) / std::max(1, tiles), peak.own_before / kMiB,
          peak.own_peak / kMiB, peak.web_peak / kMiB, peak.file_bytes / kMiB, loads.c_str());
    }
    std::fflush(stdout);
  }
  std::printf(
      "\nto closed: start of the capture to the file renamed into place (synced); scroll/draw: "
      "of that, waiting for the engine's scrolls and tile draws; ratio: to closed / (scroll + "
      "draw); ms/t: draw wait per tile. own rss: the program's resident memory when the "
      "capture started; own/web peak: peak resident memory of the program's process and of its "
      "web process during the capture.\n%s at the end.\n",
      orvantis::bench::MachineLine().c_str());
  return 0;
}
