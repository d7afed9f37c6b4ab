#pragma once

// Which integration tests share a process. Starting the toolkit and WebKit
// costs more than most tests, so CTest runs each test suite (each table) in
// one process; a test that changes what the process keeps (signal handlers,
// the display's scale, a terminated web process) runs in a process of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvantis::testing {

// Marks the tests whose "Suite.Test" name matches `pattern` (* and ? as
// wildcards; a table's suite is named "Prefix/Suite", its tests
// "Test/row") to run each in a process of its own. Returns true, so that a
// namespace-scope constant can carry the mark (ORVANTIS_OWN_PROCESS).
bool RunInOwnProcess(const char* pattern);

#define ORVANTIS_OWN_PROCESS_JOIN2(a, b) a##b
#define ORVANTIS_OWN_PROCESS_JOIN(a, b) ORVANTIS_OWN_PROCESS_JOIN2(a, b)
#define ORVANTIS_OWN_PROCESS(pattern)                                                   \
  [[maybe_unused]] static const bool ORVANTIS_OWN_PROCESS_JOIN(kOwnProcess, __LINE__) = \
      ::orvantis::testing::RunInOwnProcess(pattern)

// One CTest test: the gtest filter it runs and how many tests that is.
struct TestGroup {
  std::string name;
  std::string filter;
  int count = 0;
};

// Every enabled test of `unit` in exactly one group: a test marked for its
// own process alone, the rest of each suite together.
std::vector<TestGroup> TestGroups(const ::testing::UnitTest& unit);

}  // namespace orvantis::testing
