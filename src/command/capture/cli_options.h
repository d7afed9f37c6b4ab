#pragma once

// The options of `orvantis capture`, read from the command line into a
// plain struct. No toolkit: the unit tests use this without a display.
// Above the names (the template is checked here), below the plan.

#include <optional>
#include <string>
#include <vector>

#include "base/request_rules.h"
#include "command/cli_usage_error.h"
#include "picture/image_file.h"

namespace orvantis {

inline constexpr int kMinimumCaptureWidth = 20;
inline constexpr int kMaximumCaptureWidth = 10000;
inline constexpr int kDefaultCaptureWidth = 1400;
inline constexpr int kDefaultViewHeight = 900;
inline constexpr int kDefaultTimeoutMs = 30000;
// Ten minutes: a page a million pixels tall takes a few on a loaded machine.
inline constexpr int kDefaultCaptureTimeoutMs = 600000;
// The format when neither --format nor the template's extension names one.
inline constexpr ImageFormat kDefaultCaptureFormat = ImageFormat::kPng;
inline constexpr const char* kDefaultOutputTemplate = "{host}{path}-{width}.{ext}";
// The default's names for pictures of different addresses it would name alike.
inline constexpr const char* kHashedOutputTemplate = "{host}{path}-{hash}-{width}.{ext}";

// One share of the pictures: the index-th (1-based) of count.
struct Shard {
  int index = 1;
  int count = 1;
  bool operator==(const Shard&) const = default;
};

struct CaptureOptions {
  bool help = false;
  bool version = false;
  std::vector<std::string> addresses;  // from the arguments, as given
  std::string input;                   // address list file; "-" is standard input
  std::vector<int> widths;             // in the order given, without repeats
  int height = kDefaultViewHeight;
  std::string output = kDefaultOutputTemplate;  // "-" is standard output
  ImageFormat format = kDefaultCaptureFormat;
  int quality = kJpegQuality;  // JPEG only
  int wait_ms = 0;
  std::string wait_for;
  int timeout_ms = kDefaultTimeoutMs;                 // the load, --wait-for, each engine answer
  int capture_timeout_ms = kDefaultCaptureTimeoutMs;  // drawing and writing one picture
  std::string javascript;
  std::vector<std::string> hide;
  int max_height = 0;  // CSS pixels; 0 is no limit
  int scale = 1;
  std::string user_agent;
  Shard shard;
  bool skip_existing = false;
  bool timings = false;  // each report line tells where the picture's time went
  // The folder of the pictures each new one is compared with, or empty.
  std::string compare_with;
  // Pages reach only public network addresses (--private-addresses refuse).
  bool refuse_private_addresses = false;
  // Added to the requests of each picture's own scheme, host and port, and
  // the patterns of requests never made (web_extension/).
  std::vector<RequestHeader> headers;
  std::vector<std::string> block;
  // Selectors of the elements recorded as the pictures' masks (--mask).
  std::vector<std::string> masks;
  // The element each picture is of, or empty for the whole page
  // (--selector), and the CSS pixels kept around it (--padding).
  std::string selector;
  int padding = 0;
  // Logins and the page's environment.
  std::vector<std::string> cookies;  // --cookie: NAME=VALUE each, read where they point
  std::string cookie_file;           // --cookies, read as the run starts
  std::string auth;                  // --auth: USER:PASSWORD, read where it points; or empty
  std::string color_scheme;          // "light", "dark", or empty for the engine's own
  bool reduced_motion = false;
  std::string timezone;     // a name of the zone database, or empty
  std::string locale;       // a language tag, or empty
  std::string freeze_time;  // an ISO 8601 moment, or empty
  bool operator==(const CaptureOptions&) const = default;
};

// Reads the arguments after the command word (argv[0] is the program's
// name). `job_index` is the value of JOB_COMPLETION_INDEX, or null when it
// is unset; it picks the share (0-based) when --shard-count is given and
// --shard is not. Throws UsageError for anything the command cannot run:
// an unknown option, a number out of its range, a bad width list, template
// or share, no address at all.
CaptureOptions ParseCaptureOptions(int argc, char** argv, const char* job_index = nullptr);

// The --help text of the command.
std::string CaptureHelpText();

// "375,1024, 1400" as widths, each in kMinimumCaptureWidth..kMaximumCaptureWidth;
// repeats are dropped. Throws UsageError.
std::vector<int> ParseWidthList(const std::string& text);

// "I/N" with 1 <= I <= N. Throws UsageError.
Shard ParseShard(const std::string& text);

}  // namespace orvantis
