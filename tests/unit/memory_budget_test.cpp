/*
 * Checks how the memory budget is worked out from system text and how a page capture obeys it. The
 * first three tests feed fixed texts in the format of Linux memory and control group files to the
 * parsers, so their results do not depend on the machine. The last one lowers the real
 * address-space limit in a child process and runs two captures there, one that fits and one that
 * does not.
 */
#include "base/memory_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "base/error.h"
#include "capture/page_capture.h"
#include "fake_engine.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

// Amounts are given in kB and returned in bytes, hence the factor 1024. A missing key, a missing
// number and a number too large for 64 bits all give std::nullopt, so none of them can pass for an
// amount of zero.
TEST(MemoryBudgetTest, ReadsMeminfoAndStatusAmounts) {
  const char* meminfo =
      "MemTotal:       24683588 kB\n"
      "MemFree:         1000000 kB\n"
      "MemAvailable:   22315804 kB\n";
  EXPECT_EQ(MeminfoAvailable(meminfo), uint64_t(22315804) * 1024);
  EXPECT_EQ(MeminfoAvailable("MemTotal: 5 kB\n"), std::nullopt);
  EXPECT_EQ(MeminfoAvailable("MemAvailable: kB\n"), std::nullopt);
  // A longer key that starts with the wanted one is another key.
  EXPECT_EQ(MeminfoAvailable("MemAvailableX: 7 kB\nMemAvailable: 8 kB\n"), uint64_t(8) * 1024);

  const char* status = "Name:\torvantis\nVmPeak:\t  900 kB\nVmSize:\t  812 kB\nVmData:\t   40 kB\n";
  EXPECT_EQ(StatusAmount(status, "VmSize"), uint64_t(812) * 1024);
  EXPECT_EQ(StatusAmount(status, "VmData"), uint64_t(40) * 1024);
  EXPECT_EQ(StatusAmount(status, "VmSwap"), std::nullopt);
  EXPECT_EQ(StatusAmount("VmSize:\t99999999999999999999 kB\n", "VmSize"), std::nullopt);
}

// Each line reads id:controllers:path. The unified path comes from the line with id 0 and no
// controllers, the memory path from a line whose comma-separated list holds exactly "memory", so
// "memoryx" does not count.
TEST(MemoryBudgetTest, FindsTheGroupPathsOfBothHierarchies) {
  struct Case {
    const char* text;
    std::optional<std::string> unified;
    std::optional<std::string> memory;
  };
  const Case cases[] = {
      {"0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope", std::nullopt},
      {"9:name=systemd:/\n4:memory:/process_api/d0cb\n3:cpuset:/\n0::/\n", "/",
       "/process_api/d0cb"},
      {"5:cpu,memory,pids:/box\n", std::nullopt, "/box"},
      {"2:memoryx:/no\n1:cpu:/\n", std::nullopt, std::nullopt},
      {"junk\n\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CgroupPaths paths = CgroupPathsOf(c.text);
    EXPECT_EQ(paths.unified, c.unified);
    EXPECT_EQ(paths.memory, c.memory);
  }
}

TEST(MemoryBudgetTest, ReadsGroupLimits) {
  EXPECT_EQ(CgroupLimit("1610612736\n"), uint64_t(1610612736));
  EXPECT_EQ(CgroupLimit("max\n"), std::nullopt);
  // The v1 controller's way of saying "no limit".
  EXPECT_EQ(CgroupLimit("9223372036854771712\n"), std::nullopt);
  EXPECT_EQ(CgroupLimit(""), std::nullopt);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Under an address-space limit, a capture whose picture would not fit is
// refused before any tile is drawn, with the amounts in the message, while
// a small page still works. Runs in a child process so the limit stays there.
TEST(MemoryBudgetDeathTest, CaptureIsRefusedBeforeDrawingWhenThePictureCannotFit) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than any limit";
  // This style starts the test program afresh for the child instead of continuing from a plain
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(1) << 30;
        setrlimit(RLIMIT_AS, &limit);
        const uint64_t room = AvailableMemory();
        if (room == 0 || room > (uint64_t(1) << 30)) std::exit(3);
        testing::FakeEngine small;
        if (CapturePage(small).width() != 800) std::exit(4);
        testing::FakeEngine::Options options;
        options.page_width = 2000;
        options.page_height = 300000;  // 1.8 GB of picture
        testing::FakeEngine tall(options);
        try {
          CapturePage(tall);
        } catch (const Error& error) {
          // EXPECT_EXIT matches its pattern against the child's stderr, so the message has to be
          // printed there.
          std::fprintf(stderr, "%s\n", error.what());
          std::exit(tall.draw_count() == 0 ? 0 : 5);
        }
        std::exit(6);
      },
      ::testing::ExitedWithCode(0),
      "内存不足，无法截取页面：需要约 [0-9]+ MB，目前只有约 [0-9]+ MB 可用");
}

}  // namespace
}  // namespace orvantis
