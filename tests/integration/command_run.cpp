/*
 * Starts the built program as a child process, gathers its two output streams and how it ended,
 * and turns the JSON lines among them into lists of names and values. RunProgram fills a
 * CommandResult, ReportsOn parses its text on demand, and Member looks up one value in a parsed
 * report. The other half reads /proc: Processes takes a snapshot of the process table, which the
 * child and descendant queries filter by parent and name, so an answer holds just for the moment
 * of the call. A failed start or a bad JSON line is recorded as a test failure, not thrown.
 */
#include "integration/command_run.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace orvantis::testing {

std::vector<std::vector<std::pair<std::string, std::string>>> CommandResult::ReportsOn(
    const std::string& stream) const {
  std::vector<std::vector<std::pair<std::string, std::string>>> reports;
  // A stream name other than "err" selects standard output, a misspelt one too.
  std::istringstream lines(stream == "err" ? err : out);
  std::string line;
  while (std::getline(lines, line)) {
    // The first byte decides: a line with a space before its brace is passed over as plain text.
    if (line.empty() || line[0] != '{') continue;
    JsonParser* parser = json_parser_new();
    GError* error = nullptr;
    if (!json_parser_load_from_data(parser, line.c_str(), -1, &error)) {
      ADD_FAILURE() << "not JSON: " << line << ": " << error->message;
      g_clear_error(&error);
      g_object_unref(parser);
      continue;
    }
    JsonObject* object = json_node_get_object(json_parser_get_root(parser));
    std::vector<std::pair<std::string, std::string>> members;
    // The list's cells are freed here, but its strings belong to the object, so the parser has to
    // live until the loop is done.
    GList* names = json_object_get_members(object);
    for (GList* name = names; name; name = name->next) {
      JsonNode* node = json_object_get_member(object, static_cast<const char*>(name->data));
      // Stays "null" for an array as well, as neither branch below takes one.
      std::string value = "null";
      const std::string member = static_cast<const char*>(name->data);
      if (JSON_NODE_HOLDS_VALUE(node)) {
        // What is not a string is read as an integer: true becomes "1".
        value = json_node_get_value_type(node) == G_TYPE_STRING
                    ? json_node_get_string(node)
                    : std::to_string(json_node_get_int(node));
      } else if (JSON_NODE_HOLDS_OBJECT(node)) {
        // An object's members follow as "object.member"; it is "{}" itself.
        value = "{}";
        JsonObject* inner = json_node_get_object(node);
        GList* inner_names = json_object_get_members(inner);
        for (GList* n = inner_names; n; n = n->next) {
          JsonNode* v = json_object_get_member(inner, static_cast<const char*>(n->data));
          // These land ahead of the object's own entry: {"size":{"w":3}} gives "size.w" = "3",
          // then "size" = "{}".
          members.emplace_back(
              member + "." + static_cast<const char*>(n->data),
              JSON_NODE_HOLDS_VALUE(v) && json_node_get_value_type(v) == G_TYPE_INT64
                  ? std::to_string(json_node_get_int(v))
                  : "not a number");
        }
        g_list_free(inner_names);
      }
      members.emplace_back(member, value);
    }
    g_list_free(names);
    reports.push_back(std::move(members));
    g_object_unref(parser);
  }
  return reports;
}

std::string Member(const std::vector<std::pair<std::string, std::string>>& report,
                   const std::string& name) {
  for (const auto& [member, value] : report) {
    if (member == name) return value;
  }
  // A member whose value is an empty string gives the same answer as an absent one.
  return "";
}

CommandResult RunProgram(const std::vector<std::string>& args, const std::string& folder,
                         const std::vector<std::string>& extra_env, const std::string& input) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                       G_SUBPROCESS_FLAGS_STDERR_PIPE));
  g_subprocess_launcher_set_cwd(launcher, folder.c_str());
  for (const std::string& setting : extra_env) {
    // Splits at the first '=', so "A=b=c" sets A to "b=c".
    const size_t equals = setting.find('=');
    g_subprocess_launcher_setenv(launcher, setting.substr(0, equals).c_str(),
                                 setting.substr(equals + 1).c_str(), TRUE);
  }
  // The pointers borrow from `args`, which outlives the spawn; the closing null marks the end of
  // the list.
  std::vector<const char*> argv{ORVANTIS_BINARY_PATH};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  CommandResult result;
  if (!process) {
    ADD_FAILURE() << "cannot start the program: " << error->message;
    g_clear_error(&error);
    // Keeps the defaults: exit status -1, signal 0 and no text.
    return result;
  }
  GBytes* in = g_bytes_new(input.data(), input.size());
  GBytes* out = nullptr;
  GBytes* err = nullptr;
  // Feeds the input while draining both outputs, so a program that fills one pipe cannot block,
  // and returns once it has ended.
  if (!g_subprocess_communicate(process, in, nullptr, &out, &err, &error)) {
    ADD_FAILURE() << "cannot talk to the program: " << error->message;
    g_clear_error(&error);
  }
  g_bytes_unref(in);
  // Takes over the reference it is given. Copying by size keeps zero bytes, and a null from a
  // failed exchange becomes an empty text.
  const auto text = [](GBytes* bytes) {
    if (!bytes) return std::string();
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string copy(data ? data : "", size);
    g_bytes_unref(bytes);
    return copy;
  };
  result.out = text(out);
  result.err = text(err);
  // Just one of the two is set; the other keeps its default.
  if (g_subprocess_get_if_exited(process)) {
    result.exit_status = g_subprocess_get_exit_status(process);
  } else if (g_subprocess_get_if_signaled(process)) {
    result.signal = g_subprocess_get_term_sig(process);
  }
  g_object_unref(process);
  return result;
}

namespace {

struct ProcessEntry {
  int pid;
  int parent;
  std::string name;  // as the kernel keeps it: at most 15 bytes
};

std::vector<ProcessEntry> Processes() {
  std::vector<ProcessEntry> processes;
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  if (!proc) return processes;
  while (const char* entry = g_dir_read_name(proc)) {
    std::ifstream stat(std::string("/proc/") + entry + "/stat");
    std::string line;
    // An entry without a stat file, or whose process ended since the folder was listed, gives no
    // line.
    if (!std::getline(stat, line)) continue;
    const size_t open = line.find('(');
    // A name may itself hold brackets and spaces, hence the last ')': "12 (a) b) S 1" gives the
    // name "a) b" and leaves "S 1" for the state and the parent.
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    processes.push_back({std::atoi(entry), ppid, line.substr(open + 1, close - open - 1)});
  }
  g_dir_close(proc);
  return processes;
}

}  // namespace

// Direct children only. The name is compared with the kernel's shortened one, so a longer `name`
// matches nothing.
std::vector<int> ChildrenNamed(int parent, const std::string& name) {
  std::vector<int> children;
  for (const ProcessEntry& p : Processes()) {
    if (p.parent == parent && p.name == name) children.push_back(p.pid);
  }
  return children;
}

namespace {

std::vector<ProcessEntry> DescendantEntries(int ancestor) {
  const std::vector<ProcessEntry> processes = Processes();
  // Seeded with the ancestor, which is therefore not among the results.
  std::set<int> below{ancestor};
  std::vector<ProcessEntry> found;
  // Parents come before their children only by chance: widen until nothing new.
  for (bool grew = true; grew;) {
    grew = false;
    for (const ProcessEntry& p : processes) {
      // The insert fails for a number already known, which keeps entries single and lets the loop
      // end. With 30 (parent 20) listed before 20 (parent 10) and ancestor 10, the first pass
      // finds 20, the second 30, and the third nothing.
      if (!below.contains(p.parent) || !below.insert(p.pid).second) continue;
      grew = true;
      found.push_back(p);
    }
  }
  return found;
}

}  // namespace

std::vector<int> DescendantsNamed(int ancestor, const std::string& name) {
  std::vector<int> found;
  for (const ProcessEntry& p : DescendantEntries(ancestor)) {
    if (p.name == name) found.push_back(p.pid);
  }
  return found;
}

std::vector<int> Descendants(int ancestor) {
  std::vector<int> found;
  for (const ProcessEntry& p : DescendantEntries(ancestor)) found.push_back(p.pid);
  return found;
}

bool ProcessGone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The state follows the bracketed name. A zombie keeps its stat file until its parent waits for
  // it, so the file's presence alone does not mean it still runs.
  return line.find(") Z") != std::string::npos;
}

}  // namespace orvantis::testing
