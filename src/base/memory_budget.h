#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvantis {

// How much memory this process can actually still get. Linux grants large
// allocations it cannot back and kills the process later, so a failed
// allocation is no warning; the limits are read instead:
// - MemAvailable of /proc/meminfo, the memory the system can give without
//   swapping;
// - RLIMIT_AS less the address space in use (VmSize) and RLIMIT_DATA less
//   the data in use (VmData), from /proc/self/status;
// - for every level of the process's control group, up to the root, its
//   limit less its usage: memory.max and memory.current (cgroup v2), or
//   memory.limit_in_bytes and memory.usage_in_bytes (the v1 memory
//   controller).
// The smallest of these; UINT64_MAX when none is known.
uint64_t AvailableMemory();

// Throws Error with a Chinese text naming both amounts when `needed_bytes`
// exceed AvailableMemory().
void CheckMemoryFor(uint64_t needed_bytes);

// The pieces, for tests.
// "MemAvailable:  123 kB" in /proc/meminfo, in bytes.
std::optional<uint64_t> MeminfoAvailable(std::string_view meminfo);
// A "Key:  123 kB" line of /proc/self/status ("VmSize", "VmData"), in bytes.
std::optional<uint64_t> StatusAmount(std::string_view status, std::string_view key);

// The process's group paths, from /proc/self/cgroup.
struct CgroupPaths {
  std::optional<std::string> unified;  // the "0::/path" line
  std::optional<std::string> memory;   // the v1 "N:memory:/path" line
};
CgroupPaths CgroupPathsOf(std::string_view proc_self_cgroup);

// A limit file's value in bytes; nullopt for "max" (no limit), for the
// v1 controller's "no limit" (anything at or above 2^62) and for junk.
std::optional<uint64_t> CgroupLimit(std::string_view text);

}  // namespace orvantis
