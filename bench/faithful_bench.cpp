// What holding a page still costs a capture, on the real engine: a static
// page 1,800 x 20,000 px (nothing lazy: the settle pass only scrolls through
// it) and a page of 200 lazily loaded images, each answered by a local
// server after 100 ms. For each: wall time of CapturePage, split into the
// preparation before the first tile (settle pass, freezing the page), the
// drawing and the restoring after the last tile; for the lazy page also how
// many images were asked for before the capture and how many are in the
// picture. Prints figures, asserts nothing.
//
// Run: NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/faithful_bench
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/view_size.h"
#include "browser/forwarding_engine.h"
#include "browser/webkit_engine.h"
#include "capture/page_capture.h"
#include "integration/band_page.h"
#include "integration/gui_harness.h"
#include "integration/test_server.h"

namespace {

using orvantis::Bitmap24;
using orvantis::PageMetrics;
using orvantis::ScrollPosition;
using orvantis::WebKitEngine;
using Clock = std::chrono::steady_clock;

// Passes everything on, noting when the first tile is drawn and how long
// the restoring takes.
class PhaseEngine final : public orvantis::ForwardingEngine {
 public:
  explicit PhaseEngine(WebKitEngine& engine) : ForwardingEngine(engine) {}
  std::unique_ptr<orvantis::DrawnView> DrawVisible() override {
    if (tiles++ == 0) first_tile = Clock::now();
    return inner_.DrawVisible();
  }
  orvantis::DrawnThenScrolled DrawThenScrollTo(int left, int top, bool check) override {
    if (tiles++ == 0) first_tile = Clock::now();
    return inner_.DrawThenScrollTo(left, top, check);
  }
  void RestoreAfterCapture() override {
    restore_start = Clock::now();
    inner_.RestoreAfterCapture();
  }
  int tiles = 0;
  Clock::time_point first_tile;
  Clock::time_point restore_start;

 private:
};

struct Figures {
  double total_ms = 0;
  double prepare_ms = 0;  // start to the first tile
  double draw_ms = 0;     // first tile to the restoring
  double restore_ms = 0;  // restoring and back to the top
  int tiles = 0;
};

Figures Capture(WebKitEngine& engine, Bitmap24* keep = nullptr) {
  PhaseEngine phases(engine);
  const Clock::time_point start = Clock::now();
  Bitmap24 page = orvantis::CapturePage(phases);
  const Clock::time_point end = Clock::now();
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  Figures f{ms(start, end), ms(start, phases.first_tile),
            ms(phases.first_tile, phases.restore_start), ms(phases.restore_start, end),
            phases.tiles};
  if (keep) *keep = std::move(page);
  return f;
}

void Print(const char* name, int width, const std::vector<Figures>& runs) {
  for (size_t i = 0; i < runs.size(); ++i) {
    const Figures& f = runs[i];
    std::printf(
        "%-24s %5d  run %zu | %4d tiles | total %7.0f ms | prepare %6.0f | draw %7.0f | "
        "restore %4.0f\n",
        name, width, i + 1, f.tiles, f.total_ms, f.prepare_ms, f.draw_ms, f.restore_ms);
  }
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  using namespace orvantis::testing;

  TempDir config;
  TempDir pages;
  RunningForm running(config.path());
  WebKitEngine& engine = running->engine();
  std::printf("load average before: %s\n", LoadAverage().c_str());

  try {
    for (int width : {1024, 1400}) {
      running->ApplySimulatedWidth(width, std::to_string(width));
      RunUntil(
          [&] { return engine.widget().get_allocated_width() == orvantis::ViewWidthFor(width); });
      const std::string file = pages.File("static.html");
      WriteBytes(file, BandPageHtml({1800, 20000, true}));
      running.Load(FileUri(file));
      engine.DrawVisible();
      std::vector<Figures> runs;
      for (int run = 0; run < 3; ++run) runs.push_back(Capture(engine));
      Print("static 1800 x 20000", width, runs);
    }

    // 200 images in rows of three, 400 x 300 each, 350 px apart.
    TestServer server;
    server.Add("/image.svg",
               {.body = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                        "<rect width=\"400\" height=\"300\" fill=\"#c83264\"/></svg>",
                .content_type = "image/svg+xml",
                .delay_ms = 100});
    running->ApplySimulatedWidth(1400, "1400");
    RunUntil([&] { return engine.widget().get_allocated_width() == 1392; });
    std::vector<Figures> runs;
    for (int run = 0; run < 3; ++run) {
      std::string body;
      for (int i = 0; i < 200; ++i) {
        body +=
            "<img loading=\"lazy\" width=\"400\" height=\"300\" style=\"position:absolute;left:" +
            std::to_string(20 + (i % 3) * 450) + "px;top:" + std::to_string(20 + (i / 3) * 350) +
            "px\" src=\"" +
            server.Url("/image.svg?" + std::to_string(run) + "-" + std::to_string(i)) + "\">";
      }
      const std::string path = "/lazy" + std::to_string(run) + ".html";
      server.AddPage(path,
                     "<!DOCTYPE html><html><body style=\"margin:0\"><div style=\"position:relative;"
                     "height:23500px\">" +
                         body + "</div></body></html>");
      const int asked_before = server.Requests("/image.svg");
      running.Load(server.Url(path));
      const int asked_at_load = server.Requests("/image.svg") - asked_before;
      Bitmap24 picture(1, 1);
      runs.push_back(Capture(engine, &picture));
      int shown = 0;
      for (int i = 0; i < 200; ++i) {
        const int x = 20 + (i % 3) * 450 + 200;
        const int y = 20 + (i / 3) * 350 + 150;
        if (y >= picture.height()) continue;
        const uint8_t* p = picture.row(y) + size_t(x) * 3;
        if (p[2] == 0xC8 && p[1] == 0x32 && p[0] == 0x64) ++shown;
      }
      std::printf(
          "lazy page run %d: %d of 200 images asked for at load, %d of 200 in the picture\n",
          run + 1, asked_at_load, shown);
    }
    Print("200 lazy images (100 ms)", 1400, runs);
  } catch (const orvantis::Error& error) {
    std::printf("failed: %s\n", error.what());
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  std::printf(
      "\nprepare: from the start to the first tile (settle pass through the page, waits for "
      "images and fonts, freezing); draw: the tiles; restore: putting the page back and "
      "scrolling to its top. Today's capture without the preparation costs about total - "
      "prepare - restore.\n");
  return 0;
}
