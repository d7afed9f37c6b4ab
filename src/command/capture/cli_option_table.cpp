/*
 * Declares the capture options as table rows and turns their values into CaptureOptions in two
 * stages. ApplyCaptureOption comes first, once for each option given: the row's target picks the
 * Landing overload, which stores the value at once or keeps its text in LaterValues.
 * FinishCaptureOptions then runs once, reading the kept texts and checking what depends on several
 * options, such as the format on the template. Bad values leave either stage as a UsageError, and
 * the options are complete only when the second has returned.
 */
#include "command/capture/cli_option_table.h"

#include <glib.h>

#include <algorithm>
#include <climits>

#include "base/text_format.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "command/capture/cli_names.h"
#include "command/capture/cli_page_options.h"
#include "command/capture/cli_request_headers.h"
#include "picture/image_formats.h"

namespace orvantis {

namespace {

// A name the browser sends in a header line: no line breaks or other
// control characters.
void CheckUserAgent(const std::string& text) {
  // Steps by whole UTF-8 characters, so the text must already be valid UTF-8. Control characters
  // beyond ASCII, such as U+0085, are refused too; an empty text passes.
  for (const gchar* at = text.c_str(); *at; at = g_utf8_next_char(at)) {
    if (g_unichar_iscntrl(g_utf8_get_char(at))) throw UsageError(texts::kCliBadUserAgent);
  }
}

// The value of a number option, within [minimum, maximum].
int NumberOption(const char* name, const gchar* text, int minimum, int maximum) {
  const std::optional<int32_t> value = IntegerValue(Trimmed(text));
  // Only plain decimal numbers: "0x10" pixels would be a typing slip.
  const std::string trimmed = Trimmed(text);
  const bool decimal = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
  });
  // Both bounds are allowed values. An empty text is refused here, which ParseWidthList relies on.
  if (!decimal || !value || *value < minimum || *value > maximum) {
    throw UsageError(FormatText(texts::kCliBadNumber, {{"option", name},
                                                       {"value", text},
                                                       {"minimum", std::to_string(minimum)},
                                                       {"maximum", std::to_string(maximum)}}));
  }
  return *value;
}

// The format the pictures are written in: --format, else a known extension
// at the end of the template, else the default.
ImageFormat ChooseFormat(const gchar* format_name, const std::string& output) {
  // A named format wins over the template's ending: with --format png, a template ending in ".jpg"
  // still gives PNG.
  if (format_name) {
    std::optional<ImageFormat> format = FormatNamed(format_name);
    if (!format) throw UsageError(texts::kCliBadFormat + std::string(format_name));
    return *format;
  }
  if (output == "-") return kDefaultCaptureFormat;
  const size_t dot = output.rfind('.');
  const size_t slash = output.rfind('/');
  // A dot before the last slash belongs to a folder: in "shots.v2/page" the dot is at 5 and the
  // slash at 8, so the name has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return kDefaultCaptureFormat;
  }
  const std::string extension = output.substr(dot + 1);
  // OutputFileName fills {ext} in from the format chosen here, so the placeholder itself cannot
  // decide it.
  if (extension == "{ext}") return kDefaultCaptureFormat;
  std::optional<ImageFormat> format = FormatNamed(extension);
  if (!format) throw UsageError(texts::kCliUnknownExtension + output);
  return *format;
}

// Each value where it lands; those of ParsedLater are kept as given.
struct Landing {
  // Holds references only, so a Landing must not outlive the call it is made for.
  const CaptureOption& option;
  const std::vector<std::string>& values;
  CaptureOptions& options;
  LaterValues& later;

  // Appends, so values from repeated calls add up in the order given; FinishCaptureOptions takes
  // the last where an option has a single value.
  void operator()(ParsedLater) const {
    std::vector<std::string>& kept = later[option.name];
    kept.insert(kept.end(), values.begin(), values.end());
  }
  // A flag counts by being given: its values are not looked at, and nothing here sets it back to
  // false.
  void operator()(bool CaptureOptions::*member) const { options.*member = true; }
  void operator()(int CaptureOptions::*member) const {
    options.*member = NumberOption(("--" + std::string(option.name)).c_str(), Last().c_str(),
                                   option.minimum, option.maximum);
  }
  // Only the last value goes through the row's check, while the list overload below checks each
  // one before keeping it.
  void operator()(std::string CaptureOptions::*member) const { options.*member = Checked(Last()); }
  void operator()(std::vector<std::string> CaptureOptions::*member) const {
    for (const std::string& value : values) (options.*member).push_back(Checked(value));
  }
  std::string Checked(const std::string& value) const {
    return option.check ? option.check(value) : value;
  }
  // An option given twice counts as the last time, as GLib's parser has it.
  std::string Last() const { return values.empty() ? "" : values.back(); }
};

}  // namespace

const std::vector<CaptureOption>& CaptureOptionTable() {
  using namespace texts;
  using K = OptionKind;
  using O = CaptureOptions;
  // Built on first use and never changed, so references and row positions stay valid; the command
  // line's parser pairs its raw values with rows by position. A row's kind and target must agree,
  // since the kind decides how the value is read and the target where it goes. The range is
  // enforced only for int targets: a row with ParsedLater needs its own check in
  // FinishCaptureOptions. The "0, 0" in text rows merely fills the range to reach the check.
  static const std::vector<CaptureOption> table = {
      {"input", 'i', K::kFile, kCliHelpInput, kCliArgFile, &O::input},
      {"width", 'w', K::kTexts, kCliHelpWidth, kCliArgWidths, ParsedLater{}},
      {"height", 0, K::kNumber, kCliHelpHeight, kCliArgPixels, &O::height, 100,
       kMaximumCaptureWidth},
      {"output", 'o', K::kFile, kCliHelpOutput, kCliArgTemplate, &O::output},
      {"format", 0, K::kText, kCliHelpFormat, kCliArgFormat, ParsedLater{}},
      {"wait", 0, K::kNumber, kCliHelpWait, kCliArgMs, &O::wait_ms, 0, 3600000},
      {"wait-for", 0, K::kText, kCliHelpWaitFor, kCliArgScript, &O::wait_for},
      {"timeout", 0, K::kNumber, kCliHelpTimeout, kCliArgMs, &O::timeout_ms, 1, 3600000},
      {"capture-timeout", 0, K::kNumber, kCliHelpCaptureTimeout, kCliArgMs, &O::capture_timeout_ms,
       1, 24 * 3600000},
      {"javascript", 0, K::kText, kCliHelpJavascript, kCliArgScript, &O::javascript},
      {"hide", 0, K::kTexts, kCliHelpHide, kCliArgSelector, &O::hide},
      {"max-height", 0, K::kNumber, kCliHelpMaxHeight, kCliArgPixels, &O::max_height, 1, INT_MAX},
      {"scale", 0, K::kNumber, kCliHelpScale, kCliArgScale, &O::scale, 1, 2},
      {"quality", 0, K::kNumber, kCliHelpQuality, kCliArgQuality, &O::quality, 1, 100},
      {"user-agent", 0, K::kText, kCliHelpUserAgent, kCliArgText, &O::user_agent},
      {"shard", 0, K::kText, kCliHelpShard, kCliArgShard, ParsedLater{}},
      {"shard-count", 0, K::kText, kCliHelpShardCount, kCliArgCount, ParsedLater{}},
      {"skip-existing", 0, K::kFlag, kCliHelpSkipExisting, nullptr, &O::skip_existing},
      {"timings", 0, K::kFlag, kCliHelpTimings, nullptr, &O::timings},
      {"compare-with", 0, K::kFile, kCliHelpCompareWith, kCompareArgFolder, &O::compare_with},
      // Logins: cookies, headers (carried out in the web processes,
      // web_extension/, for the captured address's own requests) and HTTP
      // authentication.
      {"cookie", 0, K::kTexts, kCliHelpCookie, kCliArgCookie, &O::cookies, 0, 0,
       CheckedCookieOption},
      {"cookies", 0, K::kFile, kCliHelpCookies, kCliArgFile, &O::cookie_file},
      {"header", 0, K::kTexts, kCliHelpHeader, kCliArgHeader, ParsedLater{}},
      {"auth", 0, K::kText, kCliHelpAuth, kCliArgAuth, &O::auth, 0, 0, CheckedAuthOption},
      // The page's environment.
      {"color-scheme", 0, K::kText, kCliHelpColorScheme, kCliArgColorScheme, &O::color_scheme, 0, 0,
       CheckedColorScheme},
      {"reduced-motion", 0, K::kFlag, kCliHelpReducedMotion, nullptr, &O::reduced_motion},
      {"timezone", 0, K::kText, kCliHelpTimezone, kCliArgZone, &O::timezone, 0, 0, CheckedTimeZone},
      {"locale", 0, K::kText, kCliHelpLocale, kCliArgLocale, &O::locale, 0, 0, CheckedLocale},
      {"freeze-time", 0, K::kText, kCliHelpFreezeTime, kCliArgMoment, &O::freeze_time, 0, 0,
       CheckedMoment},
      // The picture of one element, and masks.
      {"selector", 0, K::kText, kCliHelpSelector, kCliArgSelector, &O::selector},
      {"padding", 0, K::kNumber, kCliHelpPadding, kCliArgPixels, &O::padding, 0,
       kMaximumCaptureWidth},
      {"mask", 0, K::kTexts, kCliHelpMask, kCliArgSelector, &O::masks},
      // What the pages may reach: requests never made (web_extension/), and
      // the networks.
      {"block", 0, K::kTexts, kCliHelpBlock, kCliArgPattern, &O::block},
      {"private-addresses", 0, K::kText, kCliHelpPrivateAddresses, kCliArgAllowRefuse,
       ParsedLater{}},
  };
  return table;
}

std::string SuiteKey(const CaptureOption& option) {
  std::string key = option.name;
  std::replace(key.begin(), key.end(), '-', '_');
  return key;
}

const CaptureOption* CaptureOptionByKey(std::string_view key) {
  for (const CaptureOption& option : CaptureOptionTable()) {
    // Compares the converted name, so "wait_for" finds its row and "wait-for" finds none.
    if (SuiteKey(option) == key) return &option;
  }
  return nullptr;
}

void ApplyCaptureOption(const CaptureOption& option, const std::vector<std::string>& values,
                        CaptureOptions& options, LaterValues& later) {
  // The type held by the target selects the overload, so a new alternative in OptionTarget needs
  // one in Landing before this compiles.
  std::visit(Landing{option, values, options, later}, option.target);
}

std::vector<int> ParseWidthList(const std::string& text) {
  std::vector<int> widths;
  g_auto(GStrv) parts = g_strsplit(text.c_str(), ",", -1);
  for (gchar** part = parts; *part; ++part) {
    const int width = NumberOption("--width", *part, kMinimumCaptureWidth, kMaximumCaptureWidth);
    // Keeps the first of equal widths and the order given: "800,390,800" becomes 800, 390. An
    // empty part, as in "800,,390", is refused by NumberOption.
    if (std::find(widths.begin(), widths.end(), width) == widths.end()) widths.push_back(width);
  }
  // Splitting an empty text gives no parts at all, so the loop refuses nothing; this call is made
  // for the UsageError it throws.
  if (widths.empty()) {
    NumberOption("--width", text.c_str(), kMinimumCaptureWidth, kMaximumCaptureWidth);
  }
  return widths;
}

Shard ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) throw UsageError(texts::kCliBadShard + text);
  const std::optional<int32_t> index = IntegerValue(text.substr(0, slash));
  const std::optional<int32_t> count = IntegerValue(text.substr(slash + 1));
  // Shares count from 1: "2/5" is the second of five, while "0/5" and "6/5" are refused.
  if (!index || !count || *count < 1 || *index < 1 || *index > *count) {
    throw UsageError(texts::kCliBadShard + text);
  }
  return {*index, *count};
}

void FinishCaptureOptions(const LaterValues& later, const char* job_index,
                          CaptureOptions& options) {
  // Null stands for both an absent option and an empty list, so a non-null result can be read with
  // back() straight away.
  const auto given = [&](const char* name) -> const std::vector<std::string>* {
    const auto found = later.find(name);
    return found == later.end() || found->second.empty() ? nullptr : &found->second;
  };
  if (const auto* lists = given("width")) {
    for (const std::string& list : *lists) {
      for (int width : ParseWidthList(list)) {
        // Drops repeats across several --width options as well: "800,390" and then "390,1280" give
        // 800, 390, 1280.
        if (std::find(options.widths.begin(), options.widths.end(), width) == options.widths.end())
          options.widths.push_back(width);
      }
    }
  }
  if (options.widths.empty()) options.widths.push_back(kDefaultCaptureWidth);

  if (options.output.empty()) throw UsageError(texts::kCliEmptyTemplate);
  // "-" means standard output and is no template. The braces are checked before ChooseFormat looks
  // at the ending, so a malformed placeholder is reported as such and not as an unknown extension.
  if (options.output != "-") CheckOutputTemplate(options.output);
  const auto* format = given("format");
  options.format = ChooseFormat(format ? format->back().c_str() : nullptr, options.output);
  CheckUserAgent(options.user_agent);

  // Without the option the value already in the options stands.
  if (const auto* reach = given("private-addresses")) {
    if (reach->back() != "allow" && reach->back() != "refuse") {
      throw UsageError(texts::kCliBadPrivateAddresses + reach->back());
    }
    options.refuse_private_addresses = reach->back() == "refuse";
  }

  // --shard wins when both are given; --shard-count and the job index are then not even read.
  if (const auto* shard = given("shard")) {
    options.shard = ParseShard(shard->back());
  } else if (const auto* shard_count = given("shard-count")) {
    const int count = NumberOption("--shard-count", shard_count->back().c_str(), 1, INT_MAX);
    if (!job_index) throw UsageError(texts::kCliShardCountWithoutIndex);
    const std::optional<int32_t> index = IntegerValue(Trimmed(job_index));
    // The job index counts from 0 and the share from 1: with a count of 4, index 0 becomes 1/4 and
    // index 3 becomes 4/4, while 4 is refused. Being below the count, the index cannot overflow
    // when 1 is added.
    if (!index || *index < 0 || *index >= count) {
      throw UsageError(texts::kCliBadJobIndex + std::string(job_index));
    }
    options.shard = {*index + 1, count};
  }

  if (const auto* headers = given("header")) options.headers = ReadRequestHeaders(*headers);
  // The patterns landed directly from the table, whose row has no check, so empty ones are caught
  // here.
  for (const std::string& pattern : options.block) {
    if (pattern.empty()) throw UsageError(texts::kCliEmptyBlockPattern);
  }
}

}  // namespace orvantis
