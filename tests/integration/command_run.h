#pragma once

// Runs the program's binary as a user would and keeps what it said.

#include <string>
#include <vector>

namespace orvantis::testing {

struct CommandResult {
  int exit_status = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  // The lines of `out` (or `err`) that are JSON objects, parsed: one map of
  // member name to its value as text ("null" for null) per line; an object
  // is "{}", its members follow as "object.member" (a number, else "not a
  // number"). A line that is not valid JSON fails the test.
  std::vector<std::vector<std::pair<std::string, std::string>>> ReportsOn(
      const std::string& stream) const;
};

// Runs `orvantis` with `args` in `folder`, with `extra_env` ("NAME=value")
// added to the environment, feeding `input` on standard input.
CommandResult RunProgram(const std::vector<std::string>& args, const std::string& folder,
                         const std::vector<std::string>& extra_env = {},
                         const std::string& input = "");

// The value of member `name` in one report, or "" when absent.
std::string Member(const std::vector<std::pair<std::string, std::string>>& report,
                   const std::string& name);

// The processes whose parent is `parent`, by name.
std::vector<int> ChildrenNamed(int parent, const std::string& name);
// The processes below `ancestor` at any depth, by name.
std::vector<int> DescendantsNamed(int ancestor, const std::string& name);
// All of them.
std::vector<int> Descendants(int ancestor);

// Whether process `pid` has ended (gone, or a zombie).
bool ProcessGone(int pid);

}  // namespace orvantis::testing
