/*
 * Estimates the memory still to be had by taking the smallest of several independent bounds: the
 * system's available memory, the resource limits, and the limits of the control groups. A bound
 * that cannot be read counts as UINT64_MAX and so drops out of the minimum. Small parsers turn the
 * text of /proc and /sys files into bytes, AvailableMemory combines them, and CheckMemoryFor turns
 * a shortage into an Error.
 */
#include "base/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/error.h"
#include "base/stored_text.h"
#include "base/text_format.h"
#include "base/text_lines.h"
#include "base/texts.h"

namespace orvantis {

namespace {

constexpr uint64_t kUnknown = UINT64_MAX;
// The v1 controller reports "no limit" as a page-rounded 2^63 - 1.
constexpr uint64_t kV1NoLimit = uint64_t(1) << 62;

// Reads the digits at the front and ignores what follows, so " 123 kB" gives 123. No digit at all,
// or a number beyond 64 bits, gives nullopt.
std::optional<uint64_t> Digits(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  uint64_t value = 0;
  size_t used = 0;
  for (; used < text.size() && text[used] >= '0' && text[used] <= '9'; ++used) {
    const uint64_t digit = uint64_t(text[used] - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently. At
    // 1844674407370955161 a further 5 still fits and gives UINT64_MAX, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (used == 0) return std::nullopt;
  return value;
}

// The value of a "Key:   123 kB" line, in bytes.
std::optional<uint64_t> KilobyteLine(std::string_view text, std::string_view key) {
  for (const std::string& line : SplitLines(text)) {
    std::string_view rest(line);
    // The colon must follow at once, so a longer key that merely begins with this one does not
    // match. The second substr gives an empty view at the line's end, where indexing would read
    // past it.
    if (!rest.starts_with(key) || rest.substr(key.size()).substr(0, 1) != ":") continue;
    std::optional<uint64_t> kilobytes = Digits(rest.substr(key.size() + 1));
    if (!kilobytes || *kilobytes > UINT64_MAX / 1024) return std::nullopt;
    return *kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<std::string> SmallFile(const std::string& path) {
  ReadFailure failure;
  // /proc and /sys files report a size of 0 but are regular files.
  return ReadFileBytes(path, &failure, 1 << 20);
}

// Unknown usage counts as 0, which leaves the whole limit as room. Usage above the limit gives 0,
// where a plain subtraction would wrap to a huge number.
uint64_t RoomLeft(std::optional<uint64_t> limit, std::optional<uint64_t> used) {
  if (!limit) return kUnknown;
  const uint64_t in_use = used.value_or(0);
  return *limit > in_use ? *limit - in_use : 0;
}

// Limit less usage at every level from the group up to the root of its
// hierarchy mounted at `mount`; a parent's limit binds its children too.
uint64_t CgroupRoom(const std::string& mount, std::string path, const char* limit_file,
                    const char* usage_file) {
  uint64_t room = kUnknown;
  // For "/a/b" this visits the mount's a/b, then a, then the mount itself. With 300 MB left in the
  // child and 50 MB in its parent, the result is 50 MB. A level without a readable limit file is
  // passed over and the climb goes on.
  for (;;) {
    const std::string folder = mount + (path == "/" ? "" : path);
    std::optional<std::string> limit = SmallFile(folder + "/" + limit_file);
    if (limit) {
      std::optional<std::string> usage = SmallFile(folder + "/" + usage_file);
      room = std::min(room, RoomLeft(CgroupLimit(*limit), usage ? Digits(*usage) : std::nullopt));
    }
    if (path.empty() || path == "/") break;
    const size_t slash = path.rfind('/');
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  return room;
}

uint64_t ResourceRoom(int resource, std::optional<uint64_t> used) {
  struct rlimit limit;
  // rlim_cur is the soft limit, the one the kernel enforces.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
  return RoomLeft(uint64_t(limit.rlim_cur), used);
}

}  // namespace

std::optional<uint64_t> MeminfoAvailable(std::string_view meminfo) {
  return KilobyteLine(meminfo, "MemAvailable");
}

std::optional<uint64_t> StatusAmount(std::string_view status, std::string_view key) {
  return KilobyteLine(status, key);
}

CgroupPaths CgroupPathsOf(std::string_view proc_self_cgroup) {
  CgroupPaths paths;
  for (const std::string& line : SplitLines(proc_self_cgroup)) {
    // "hierarchy-id:controller-list:path"
    const size_t first = line.find(':');
    // Only the first two colons divide the line, so a path may hold colons of its own.
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string id = line.substr(0, first);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (id == "0" && controllers.empty()) {
      paths.unified = path;
      continue;
    }
    size_t start = 0;
    // Compares whole names, so a controller whose name merely contains "memory" does not count.
    // For "cpu,memory" start goes 0, 4, 11, and 11 exceeds the length of 10, which ends the loop.
    while (start <= controllers.size()) {
      size_t comma = controllers.find(',', start);
      if (comma == std::string::npos) comma = controllers.size();
      if (controllers.compare(start, comma - start, "memory") == 0) paths.memory = path;
      start = comma + 1;
    }
  }
  return paths;
}

std::optional<uint64_t> CgroupLimit(std::string_view text) {
  std::optional<uint64_t> value = Digits(text);
  // "max" has no digits and fails the first test.
  if (!value || *value >= kV1NoLimit) return std::nullopt;
  return value;
}

uint64_t AvailableMemory() {
  uint64_t room = kUnknown;
  if (std::optional<std::string> meminfo = SmallFile("/proc/meminfo")) {
    if (std::optional<uint64_t> available = MeminfoAvailable(*meminfo)) room = *available;
  }
  std::optional<std::string> status = SmallFile("/proc/self/status");
  // If the status file cannot be read, both amounts are unknown and the resource limits below
  // count in full.
  const std::string status_text = status.value_or("");
  room = std::min(room, ResourceRoom(RLIMIT_AS, StatusAmount(status_text, "VmSize")));
  room = std::min(room, ResourceRoom(RLIMIT_DATA, StatusAmount(status_text, "VmData")));
  if (std::optional<std::string> cgroup = SmallFile("/proc/self/cgroup")) {
    // A system may mount both hierarchies at once, so either path can narrow the room.
    const CgroupPaths paths = CgroupPathsOf(*cgroup);
    if (paths.unified) {
      room = std::min(room,
                      CgroupRoom("/sys/fs/cgroup", *paths.unified, "memory.max", "memory.current"));
    }
    if (paths.memory) {
      room = std::min(room, CgroupRoom("/sys/fs/cgroup/memory", *paths.memory,
                                       "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
  }
  return room;
}

void CheckMemoryFor(uint64_t needed_bytes) {
  const uint64_t available = AvailableMemory();
  // With no bound known, available is UINT64_MAX and no request is refused.
  if (needed_bytes <= available) return;
  // The need is rounded up and the available amount down, so the message cannot show two equal
  // numbers: 10.5 MiB needed with 10.2 available reads 11 and 10.
  const auto megabytes = [](uint64_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
  };
  throw Error(FormatText(
      texts::kNotEnoughMemory,
      {{"needed", megabytes(needed_bytes)}, {"available", std::to_string(available >> 20)}}));
}

}  // namespace orvantis
