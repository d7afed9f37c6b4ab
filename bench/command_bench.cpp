// The capture command from process start to its last file closed (the
// process's end), against the captures alone (the milliseconds its JSON
// lines report: view sizing, load, settling, capture, writing). What is
// left is start-up: the private display, the toolkit and the engine.
// Also a batch of eight long pages in one run. Prints figures and the
// machine's load; asserts nothing.
#include <glib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "integration/band_page.h"
#include "temp_dir.h"

namespace {

using orvantis::testing::BandPageHtml;
using orvantis::testing::TempDir;
using orvantis::testing::WriteBytes;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Sums the "milliseconds" members of the JSON lines.
long CaptureMilliseconds(const std::string& out, int* pictures) {
  long total = 0;
  std::istringstream lines(out);
  std::string line;
  *pictures = 0;
  while (std::getline(lines, line)) {
    const size_t at = line.find("\"milliseconds\":");
    if (at == std::string::npos) continue;
    total += std::stol(line.substr(at + 15));
    if (line.find("\"status\":\"ok\"") != std::string::npos) ++*pictures;
  }
  return total;
}

void Run(const char* name, const std::vector<std::string>& args, const std::string& folder) {
  std::vector<char*> argv{const_cast<char*>(ORVANTIS_BINARY_PATH), const_cast<char*>("capture")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  const gint64 start = g_get_monotonic_time();
  const bool ran = g_spawn_sync(folder.c_str(), argv.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                                nullptr, nullptr, &out, nullptr, &status, nullptr);
  const double whole_ms = double(g_get_monotonic_time() - start) / 1000.0;
  int pictures = 0;
  const long captures_ms = ran && out ? CaptureMilliseconds(out, &pictures) : 0;
  g_free(out);
  std::printf(
      "%-34s %3d pictures  start to end %8.0f ms  captures %7ld ms  start-up %6.0f ms"
      "  (%.0f ms a picture)  load %s\n",
      name, pictures, whole_ms, captures_ms, whole_ms - double(captures_ms),
      pictures ? whole_ms / pictures : 0.0, LoadAverage().c_str());
}

}  // namespace

int main() {
  TempDir pages;
  TempDir out;
  // One page of 20,000 CSS pixels, 1,800 wide (the view is the width less 8).
  WriteBytes(pages.File("long.html"), BandPageHtml({1800, 20000, true}));
  const std::string long_page = "file://" + pages.File("long.html");
  for (int round = 0; round < 2; ++round) {
    Run("one 1800 x 20000 page, JPEG", {"-w", "1808", "-o", "long.jpg", long_page}, out.path());
  }
  // Ten local pages at three widths.
  std::vector<std::string> args{"-w", "375,1024,1400", "-o", "{n}-{width}.jpg"};
  for (int i = 0; i < 10; ++i) {
    const std::string name = "p" + std::to_string(i) + ".html";
    WriteBytes(pages.File(name), BandPageHtml({0, 2000 + 300 * i, i % 2 == 0}));
    args.push_back("file://" + pages.File(name));
  }
  for (int round = 0; round < 2; ++round) Run("10 pages x 3 widths, JPEG", args, out.path());

  // A batch of long pages in one run: what each 20,000 px picture costs
  // there, start-up shared.
  std::vector<std::string> batch{"-w", "1808", "-o", "batch-{n}.jpg"};
  for (int i = 0; i < 8; ++i) batch.push_back(long_page + "?" + std::to_string(i));
  for (int round = 0; round < 2; ++round) Run("8 x 1800 x 20000 pages, JPEG", batch, out.path());
  return 0;
}
