/*
 * Sorts the enabled tests of a gtest program into groups, each meant for one process.
 * RunInOwnProcess collects patterns, and TestGroups checks every test's full name against them, so
 * all marks must be made before it is called.
 */
#include "integration/test_groups.h"

#include <glib.h>

namespace orvantis::testing {
namespace {

std::vector<std::string>& OwnProcessPatterns() {
  // Created on first use, so marks made by static initialisers in other files work in whatever
  // order those run.
  static std::vector<std::string> patterns;
  return patterns;
}

bool OwnProcess(const std::string& full_name) {
  for (const std::string& pattern : OwnProcessPatterns()) {
    if (g_pattern_match_simple(pattern.c_str(), full_name.c_str())) return true;
  }
  return false;
}

bool Disabled(const char* name) { return g_str_has_prefix(name, "DISABLED_"); }

}  // namespace

bool RunInOwnProcess(const char* pattern) {
  OwnProcessPatterns().emplace_back(pattern);
  return true;
}

std::vector<TestGroup> TestGroups(const ::testing::UnitTest& unit) {
  std::vector<TestGroup> groups;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    if (Disabled(suite.name())) continue;
    TestGroup shared{suite.name(), "", 0};
    bool whole = true;
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(j);
      if (Disabled(test.name())) continue;
      const std::string full_name = std::string(suite.name()) + "." + test.name();
      if (OwnProcess(full_name)) {
        groups.push_back({full_name, full_name, 1});
        // "Suite.*" would run the marked test again, so the rest are listed by name: with A.y
        // marked among x, y and z, the groups are "A.y" (1) and "A.x:A.z" (2).
        whole = false;
        continue;
      }
      shared.filter += (shared.count++ == 0 ? "" : ":") + full_name;
    }
    if (shared.count == 0) continue;
    // The suite's own wildcard reads better and matches exactly the same tests.
    if (whole) shared.filter = shared.name + ".*";
    groups.push_back(shared);
  }
  return groups;
}

}  // namespace orvantis::testing
