#pragma once

// The machine a benchmark runs on, printed with its figures: the processor,
// its cores and how busy it is (the load average), since other work on the
// machine changes every figure.

#include <unistd.h>

#include <fstream>
#include <string>

namespace orvantis::bench {

// The processor's model name, as the kernel gives it.
inline std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
  }
  return "unknown processor";
}

// The load average over 1, 5 and 15 minutes.
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// "machine: <model>, <n> cores online, load average (1/5/15 min) a b c".
inline std::string MachineLine() {
  return "machine: " + CpuModel() + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
         " cores online, load average (1/5/15 min) " + LoadAverage();
}

}  // namespace orvantis::bench
