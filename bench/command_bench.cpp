// The capture command from process start to its last file closed (the
// process's end), against the captures alone (the milliseconds its JSON
// lines report: view sizing, load, settling, capture, writing). What is
// left is start-up: the private display, the toolkit and the engine.
// Also a batch of eight long pages in one run, and trivial pages alone and
// in a batch. Each run asks for --timings and prints the phases summed over
// its pictures, with the machine and its load before and after. Prints
// figures; asserts nothing.
//
//   command_bench [BINARY ...]
//
// With binaries given (say, a build of the branch and one of its base),
// each case runs once with each of them in turn, twice over, so both see the
// same machine; a binary without --timings shows no phases.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "integration/band_page.h"
#include "machine.h"
#include "temp_dir.h"

namespace {

using orvantis::testing::BandPageHtml;
using orvantis::testing::TempDir;
using orvantis::testing::WriteBytes;

using orvantis::bench::LoadAverage;

// The phases of --timings, in the order they come.
constexpr const char* kPhases[] = {"display_start_ms", "view_size_ms", "web_process_start_ms",
                                   "load_ms",          "settle_ms",    "tiles_ms",
                                   "write_ms"};
constexpr size_t kPhaseCount = std::size(kPhases);

// The number after `"name":` in `line`, or -1.
long NumberAfter(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = line.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

struct Totals {
  int pictures = 0;  // made, status ok
  long milliseconds = 0;
  bool timed = false;
  long phases[kPhaseCount] = {};
};

// Sums the "milliseconds" and the timings of the JSON lines.
Totals SumReports(const std::string& out) {
  Totals totals;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const long ms = NumberAfter(line, "milliseconds");
    if (ms < 0) continue;
    totals.milliseconds += ms;
    if (line.find("\"status\":\"ok\"") != std::string::npos) ++totals.pictures;
    for (size_t i = 0; i < kPhaseCount; ++i) {
      const long phase = NumberAfter(line, kPhases[i]);
      if (phase < 0) continue;
      totals.timed = true;
      totals.phases[i] += phase;
    }
  }
  return totals;
}

void Run(const std::string& binary, const char* name, const std::vector<std::string>& args,
         const std::string& folder) {
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("capture"),
                          const_cast<char*>("--timings")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  const std::string load_before = LoadAverage();
  const gint64 start = g_get_monotonic_time();
  bool ran = g_spawn_sync(folder.c_str(), argv.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr,
                          nullptr, &out, nullptr, &status, nullptr);
  const double whole_ms = double(g_get_monotonic_time() - start) / 1000.0;
  const std::string load_after = LoadAverage();
  if (ran && !g_spawn_check_wait_status(status, nullptr)) {
    // A binary without --timings refuses it: run it without.
    g_free(out);
    out = nullptr;
    argv.erase(argv.begin() + 2);
    ran = g_spawn_sync(folder.c_str(), argv.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr,
                       nullptr, &out, nullptr, &status, nullptr);
  }
  const Totals totals = ran && out ? SumReports(out) : Totals{};
  g_free(out);
  if (!ran) std::printf("%-30s could not start %s\n", name, binary.c_str());
  std::printf(
      "%-30s %3d pictures  start to end %7.0f ms  captures %7ld ms  start-up and end %6.0f ms"
      "  (%.0f ms a picture)  load %s -> %s\n",
      name, totals.pictures, whole_ms, totals.milliseconds, whole_ms - double(totals.milliseconds),
      totals.pictures ? whole_ms / totals.pictures : 0.0, load_before.c_str(), load_after.c_str());
  if (totals.timed) {
    std::printf("%30s  phases summed (ms):", "");
    long sum = 0;
    for (size_t i = 0; i < kPhaseCount; ++i) {
      std::printf(" %s %ld", kPhases[i], totals.phases[i]);
      if (i > 0) sum += totals.phases[i];
    }
    std::printf("; rest of the captures %ld\n", totals.milliseconds - sum);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> binaries;
  // Runs start in a folder of their own: a binary named relative to here
  // would not be found there.
  for (int i = 1; i < argc; ++i) {
    g_autofree gchar* absolute = g_canonicalize_filename(argv[i], nullptr);
    binaries.push_back(absolute);
  }
  if (binaries.empty()) binaries.push_back(ORVANTIS_BINARY_PATH);
  std::printf("%s\n", orvantis::bench::MachineLine().c_str());
  for (size_t i = 0; i < binaries.size(); ++i) {
    std::printf("binary %zu: %s\n", i + 1, binaries[i].c_str());
  }
  std::printf(
      "start to end: process start to its end; captures: the milliseconds its JSON lines report; "
      "display_start_ms comes before them, the rest of the phases within them.\n\n");

  TempDir pages;
  TempDir out;
  // One page of 20,000 CSS pixels, 1,800 wide (the view is the width less 8).
  WriteBytes(pages.File("long.html"), BandPageHtml({1800, 20000, true}));
  const std::string long_page = "file://" + pages.File("long.html");
  // One paragraph.
  WriteBytes(pages.File("short.html"),
             "<!doctype html><html><body><p>One short paragraph.</p></body></html>");
  const std::string short_page = "file://" + pages.File("short.html");

  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  std::vector<Case> cases;
  cases.push_back({"one trivial page, PNG", {"-w", "1808", "-o", "short.png", short_page}});
  cases.push_back({"one 1800 x 20000 page, JPEG", {"-w", "1808", "-o", "long.jpg", long_page}});
  // Trivial pages in one run: what each costs there, start-up shared.
  Case trivial{"10 trivial pages, PNG", {"-w", "1808", "-o", "short-{n}.png"}};
  for (int i = 0; i < 10; ++i) trivial.args.push_back(short_page + "?" + std::to_string(i));
  cases.push_back(trivial);
  // The same a hundred times: what a trivial picture adds to a long batch.
  Case hundred{"100 trivial pages, PNG", {"-w", "1808", "-o", "short-{n}.png"}};
  for (int i = 0; i < 100; ++i) hundred.args.push_back(short_page + "?" + std::to_string(i));
  cases.push_back(hundred);
  // Ten local pages at three widths.
  Case ten{"10 pages x 3 widths, JPEG", {"-w", "375,1024,1400", "-o", "{n}-{width}.jpg"}};
  for (int i = 0; i < 10; ++i) {
    const std::string name = "p" + std::to_string(i) + ".html";
    WriteBytes(pages.File(name), BandPageHtml({0, 2000 + 300 * i, i % 2 == 0}));
    ten.args.push_back("file://" + pages.File(name));
  }
  cases.push_back(ten);
  // A batch of long pages in one run: what each 20,000 px picture costs
  // there, start-up shared.
  Case batch{"8 x 1800 x 20000 pages, JPEG", {"-w", "1808", "-o", "batch-{n}.jpg"}};
  for (int i = 0; i < 8; ++i) batch.args.push_back(long_page + "?" + std::to_string(i));
  cases.push_back(batch);

  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {
      for (size_t i = 0; i < binaries.size(); ++i) {
        const std::string name =
            binaries.size() > 1 ? "[" + std::to_string(i + 1) + "] " + c.name : c.name;
        Run(binaries[i], name.c_str(), c.args, out.path());
      }
    }
  }
  std::printf("\n%s at the end\n", orvantis::bench::MachineLine().c_str());
  return 0;
}
