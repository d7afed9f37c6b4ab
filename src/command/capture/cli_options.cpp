#include "command/capture/cli_options.h"

#include <glib.h>

#include <algorithm>
#include <climits>

#include "base/text_format.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "command/capture/cli_names.h"
#include "command/cli_option_context.h"
#include "picture/image_formats.h"

namespace orvantis {

namespace {

// The raw option values as GLib hands them over: strings, so that every
// number is checked here and refused in the program's own words. The
// parser writes into these members, so the destructor frees them (a member
// cannot be g_autofree).
struct RawOptions {
  gboolean help = FALSE;
  gboolean version = FALSE;
  gchar *input = nullptr;
  gchar **widths = nullptr;
  gchar *height = nullptr;
  gchar *output = nullptr;
  gchar *format = nullptr;
  gchar *wait = nullptr;
  gchar *wait_for = nullptr;
  gchar *timeout = nullptr;
  gchar *capture_timeout = nullptr;
  gchar *javascript = nullptr;
  gchar **hide = nullptr;
  gchar *max_height = nullptr;
  gchar *scale = nullptr;
  gchar *quality = nullptr;
  gchar *user_agent = nullptr;
  gchar *shard = nullptr;
  gchar *shard_count = nullptr;
  gboolean skip_existing = FALSE;
  gboolean timings = FALSE;
  gchar *compare_with = nullptr;
  gchar **addresses = nullptr;

  ~RawOptions() {
    for (gchar *text : {input, height, output, format, wait, wait_for, timeout,
                        capture_timeout, javascript, max_height, scale, quality,
                        user_agent, shard, shard_count, compare_with}) {
      g_free(text);
    }
    g_strfreev(widths);
    g_strfreev(hide);
    g_strfreev(addresses);
  }
};

// Replaces an argument with its text in UTF-8: as given when it is UTF-8
// already (whatever the locale says), else converted from the locale's
// encoding; bytes that are neither are refused.
void MakeUtf8(const char *option, gchar *&value) {
  if (value == nullptr || g_utf8_validate(value, -1, nullptr))
    return;
  const char *charset = nullptr;
  gchar *converted = nullptr;
  if (!g_get_charset(&charset))
    converted = g_locale_to_utf8(value, -1, nullptr, nullptr, nullptr);
  if (converted == nullptr)
    throw UsageError(texts::kCliArgumentNotUtf8 + std::string(option));
  g_free(value);
  value = converted;
}

void MakeUtf8(const char *option, gchar **values) {
  for (gchar **value = values; value && *value; ++value)
    MakeUtf8(option, *value);
}

// The texts of the command line, in UTF-8; file names stay the bytes given.
void MakeTextsUtf8(RawOptions &raw) {
  MakeUtf8("--width", raw.widths);
  MakeUtf8("--hide", raw.hide);
  MakeUtf8(texts::kCliParameters, raw.addresses);
  const std::pair<const char *, gchar **> options[] = {
      {"--height", &raw.height},
      {"--format", &raw.format},
      {"--wait", &raw.wait},
      {"--wait-for", &raw.wait_for},
      {"--timeout", &raw.timeout},
      {"--capture-timeout", &raw.capture_timeout},
      {"--javascript", &raw.javascript},
      {"--max-height", &raw.max_height},
      {"--scale", &raw.scale},
      {"--quality", &raw.quality},
      {"--user-agent", &raw.user_agent},
      {"--shard", &raw.shard},
      {"--shard-count", &raw.shard_count},
  };
  for (const auto &[option, value] : options)
    MakeUtf8(option, *value);
}

// A name the browser sends in a header line: no line breaks or other
// control characters.
void CheckUserAgent(const std::string &text) {
  for (const gchar *at = text.c_str(); *at; at = g_utf8_next_char(at)) {
    if (g_unichar_iscntrl(g_utf8_get_char(at)))
      throw UsageError(texts::kCliBadUserAgent);
  }
}

// A new context, for g_autoptr(GOptionContext).
GOptionContext *MakeContext(RawOptions &raw) {
  using namespace texts;
  // Every value is taken as the bytes given (FILENAME): GLib would convert
  // texts from the locale's encoding and refuse UTF-8 under the C locale.
  // MakeTextsUtf8 decides instead.
  const GOptionEntry entries[] = {
      {"help", 'h', 0, G_OPTION_ARG_NONE, &raw.help, kCliHelpHelp, nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &raw.version, kCliHelpVersion,
       nullptr},
      {"input", 'i', 0, G_OPTION_ARG_FILENAME, &raw.input, kCliHelpInput,
       kCliArgFile},
      {"width", 'w', 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.widths, kCliHelpWidth,
       kCliArgWidths},
      {"height", 0, 0, G_OPTION_ARG_FILENAME, &raw.height, kCliHelpHeight,
       kCliArgPixels},
      {"output", 'o', 0, G_OPTION_ARG_FILENAME, &raw.output, kCliHelpOutput,
       kCliArgTemplate},
      {"format", 0, 0, G_OPTION_ARG_FILENAME, &raw.format, kCliHelpFormat,
       kCliArgFormat},
      {"wait", 0, 0, G_OPTION_ARG_FILENAME, &raw.wait, kCliHelpWait, kCliArgMs},
      {"wait-for", 0, 0, G_OPTION_ARG_FILENAME, &raw.wait_for, kCliHelpWaitFor,
       kCliArgScript},
      {"timeout", 0, 0, G_OPTION_ARG_FILENAME, &raw.timeout, kCliHelpTimeout,
       kCliArgMs},
      {"capture-timeout", 0, 0, G_OPTION_ARG_FILENAME, &raw.capture_timeout,
       kCliHelpCaptureTimeout, kCliArgMs},
      {"javascript", 0, 0, G_OPTION_ARG_FILENAME, &raw.javascript,
       kCliHelpJavascript, kCliArgScript},
      {"hide", 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.hide, kCliHelpHide,
       kCliArgSelector},
      {"max-height", 0, 0, G_OPTION_ARG_FILENAME, &raw.max_height,
       kCliHelpMaxHeight, kCliArgPixels},
      {"scale", 0, 0, G_OPTION_ARG_FILENAME, &raw.scale, kCliHelpScale,
       kCliArgScale},
      {"quality", 0, 0, G_OPTION_ARG_FILENAME, &raw.quality, kCliHelpQuality,
       kCliArgQuality},
      {"user-agent", 0, 0, G_OPTION_ARG_FILENAME, &raw.user_agent,
       kCliHelpUserAgent, kCliArgText},
      {"shard", 0, 0, G_OPTION_ARG_FILENAME, &raw.shard, kCliHelpShard,
       kCliArgShard},
      {"shard-count", 0, 0, G_OPTION_ARG_FILENAME, &raw.shard_count,
       kCliHelpShardCount, kCliArgCount},
      {"skip-existing", 0, 0, G_OPTION_ARG_NONE, &raw.skip_existing,
       kCliHelpSkipExisting, nullptr},
      {"timings", 0, 0, G_OPTION_ARG_NONE, &raw.timings, kCliHelpTimings,
       nullptr},
      {"compare-with", 0, 0, G_OPTION_ARG_FILENAME, &raw.compare_with,
       kCliHelpCompareWith, kCompareArgFolder},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.addresses,
       nullptr, nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  return NewOptionContext(entries, kCliParameters, kCliSummary,
                          kCliDescription);
}

// The value of a number option, within [minimum, maximum].
int NumberOption(const char *name, const gchar *text, int minimum,
                 int maximum) {
  const std::optional<int32_t> value = IntegerValue(Trimmed(text));
  // Only plain decimal numbers: "0x10" pixels would be a typing slip.
  const std::string trimmed = Trimmed(text);
  const bool decimal = !trimmed.empty() &&
                       std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
                         return (c >= '0' && c <= '9') || c == '-' || c == '+';
                       });
  if (!decimal || !value || *value < minimum || *value > maximum) {
    throw UsageError(FormatText(texts::kCliBadNumber,
                                {{"option", name},
                                 {"value", text},
                                 {"minimum", std::to_string(minimum)},
                                 {"maximum", std::to_string(maximum)}}));
  }
  return *value;
}

// The format the pictures are written in: --format, else a known extension
// at the end of the template, else the default.
ImageFormat ChooseFormat(const gchar *format_name, const std::string &output) {
  if (format_name) {
    std::optional<ImageFormat> format = FormatNamed(format_name);
    if (!format)
      throw UsageError(texts::kCliBadFormat + std::string(format_name));
    return *format;
  }
  if (output == "-")
    return kDefaultCaptureFormat;
  const size_t dot = output.rfind('.');
  const size_t slash = output.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return kDefaultCaptureFormat;
  }
  const std::string extension = output.substr(dot + 1);
  if (extension == "{ext}")
    return kDefaultCaptureFormat;
  std::optional<ImageFormat> format = FormatNamed(extension);
  if (!format)
    throw UsageError(texts::kCliUnknownExtension + output);
  return *format;
}

} // namespace

std::vector<int> ParseWidthList(const std::string &text) {
  std::vector<int> widths;
  g_auto(GStrv) parts = g_strsplit(text.c_str(), ",", -1);
  for (gchar **part = parts; *part; ++part) {
    const int width = NumberOption("--width", *part, kMinimumCaptureWidth,
                                   kMaximumCaptureWidth);
    if (std::find(widths.begin(), widths.end(), width) == widths.end())
      widths.push_back(width);
  }
  if (widths.empty()) {
    NumberOption("--width", text.c_str(), kMinimumCaptureWidth,
                 kMaximumCaptureWidth);
  }
  return widths;
}

Shard ParseShard(const std::string &text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos)
    throw UsageError(texts::kCliBadShard + text);
  const std::optional<int32_t> index = IntegerValue(text.substr(0, slash));
  const std::optional<int32_t> count = IntegerValue(text.substr(slash + 1));
  if (!index || !count || *count < 1 || *index < 1 || *index > *count) {
    throw UsageError(texts::kCliBadShard + text);
  }
  return {*index, *count};
}

std::string CaptureHelpText() {
  RawOptions raw;
  g_autoptr(GOptionContext) context = MakeContext(raw);
  return OptionHelpText(context);
}

CaptureOptions ParseCaptureOptions(int argc, char **argv,
                                   const char *job_index) {
  RawOptions raw;
  g_autoptr(GOptionContext) context = MakeContext(raw);
  ParseArguments(context, argc, argv);

  MakeTextsUtf8(raw);
  CaptureOptions options;
  options.help = raw.help;
  options.version = raw.version;
  if (options.help || options.version)
    return options;

  for (gchar **address = raw.addresses; address && *address; ++address) {
    options.addresses.push_back(*address);
  }
  if (raw.input)
    options.input = raw.input;
  if (options.addresses.empty() && options.input.empty())
    throw UsageError(texts::kCliNoAddress);

  for (gchar **list = raw.widths; list && *list; ++list) {
    for (int width : ParseWidthList(*list)) {
      if (std::find(options.widths.begin(), options.widths.end(), width) ==
          options.widths.end())
        options.widths.push_back(width);
    }
  }
  if (options.widths.empty())
    options.widths.push_back(kDefaultCaptureWidth);

  if (raw.height)
    options.height =
        NumberOption("--height", raw.height, 100, kMaximumCaptureWidth);
  if (raw.output)
    options.output = raw.output;
  if (options.output.empty())
    throw UsageError(texts::kCliEmptyTemplate);
  if (options.output != "-")
    CheckOutputTemplate(options.output);
  options.format = ChooseFormat(raw.format, options.output);
  if (raw.wait)
    options.wait_ms = NumberOption("--wait", raw.wait, 0, 3600000);
  if (raw.wait_for)
    options.wait_for = raw.wait_for;
  if (raw.timeout)
    options.timeout_ms = NumberOption("--timeout", raw.timeout, 1, 3600000);
  if (raw.capture_timeout) {
    options.capture_timeout_ms =
        NumberOption("--capture-timeout", raw.capture_timeout, 1, 24 * 3600000);
  }
  if (raw.javascript)
    options.javascript = raw.javascript;
  for (gchar **selector = raw.hide; selector && *selector; ++selector) {
    options.hide.push_back(*selector);
  }
  if (raw.max_height)
    options.max_height =
        NumberOption("--max-height", raw.max_height, 1, INT_MAX);
  if (raw.scale)
    options.scale = NumberOption("--scale", raw.scale, 1, 2);
  if (raw.quality)
    options.quality = NumberOption("--quality", raw.quality, 1, 100);
  if (raw.user_agent)
    options.user_agent = raw.user_agent;
  CheckUserAgent(options.user_agent);
  options.skip_existing = raw.skip_existing;
  options.timings = raw.timings;
  if (raw.compare_with)
    options.compare_with = raw.compare_with;

  if (raw.shard) {
    options.shard = ParseShard(raw.shard);
  } else if (raw.shard_count) {
    const int count =
        NumberOption("--shard-count", raw.shard_count, 1, INT_MAX);
    if (!job_index)
      throw UsageError(texts::kCliShardCountWithoutIndex);
    const std::optional<int32_t> index = IntegerValue(Trimmed(job_index));
    if (!index || *index < 0 || *index >= count) {
      throw UsageError(texts::kCliBadJobIndex + std::string(job_index));
    }
    options.shard = {*index + 1, count};
  }
  return options;
}

} // namespace orvantis
