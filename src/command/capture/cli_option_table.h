#pragma once

// The options of `orvantis capture`, each declared once: its long name (and
// from it its key in a suite file: the long name with '_' for '-'), its
// short name, the kind of value, the range of a number, its help text, and
// where its value lands in CaptureOptions. The command line's parser and
// its help are made from this table, and so is every other reader of the
// options, so their names, ranges and refusals cannot drift apart. No
// toolkit: the unit tests use this without a display.

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command/capture/cli_options.h"

namespace orvantis {

enum class OptionKind {
  kFlag,    // no value
  kText,    // one text, taken as UTF-8
  kTexts,   // a text that may be given again; every one is kept
  kFile,    // a file or folder name, kept as the bytes given
  kNumber,  // a whole number within [minimum, maximum]
};

// Where a value lands. The options whose values combine with others (the
// widths, the format with the template, the shares with the job index, the
// browser's name, which is checked) land in `ParsedLater`: their text is
// kept as given and read when all the options are known.
struct ParsedLater {};
using OptionTarget =
    std::variant<ParsedLater, bool CaptureOptions::*, int CaptureOptions::*,
                 std::string CaptureOptions::*, std::vector<std::string> CaptureOptions::*>;

struct CaptureOption {
  const char* name;  // "wait-for"
  char short_name;   // 'w', or 0
  OptionKind kind;
  const char* help;
  const char* argument;  // the value's name in the help, or null for a flag
  OptionTarget target;
  int minimum = 0;  // kNumber only
  int maximum = 0;
  // For a text: checks each value as it is read, and returns what lands
  // (a secret read from where the value points); null takes it as given.
  std::string (*check)(const std::string& given) = nullptr;
};

// Every option of the command, in the order --help lists them (but --help
// and --version, which are the command line's own).
const std::vector<CaptureOption>& CaptureOptionTable();

// "wait_for" for "wait-for".
std::string SuiteKey(const CaptureOption& option);

// The option whose suite key is `key`, or null.
const CaptureOption* CaptureOptionByKey(std::string_view key);

// The values of the options that land in ParsedLater, by long name, as
// given.
using LaterValues = std::map<std::string, std::vector<std::string>>;

// Puts `values` (one, or several for kTexts; none for a flag) of `option`
// into `options`, checked as the command line checks them: a number out of
// its range is refused in the same words (UsageError). The values of an
// option that lands in ParsedLater go to `later`.
void ApplyCaptureOption(const CaptureOption& option, const std::vector<std::string>& values,
                        CaptureOptions& options, LaterValues& later);

// Reads the values kept in `later` and checks what depends on several
// options: the widths (the default when none), the template and the format
// it implies, the browser's name, the share (from --shard, or from
// --shard-count and `job_index`, JOB_COMPLETION_INDEX or null). Throws
// UsageError.
void FinishCaptureOptions(const LaterValues& later, const char* job_index, CaptureOptions& options);

}  // namespace orvantis
