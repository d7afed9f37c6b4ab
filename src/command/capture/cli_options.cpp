#include "command/capture/cli_options.h"

#include <glib.h>

#include <memory>

#include "base/texts.h"
#include "command/capture/cli_option_table.h"
#include "command/cli_option_context.h"

namespace orvantis {

namespace {

// What GLib's parser writes for one option of the table; freed with it (a
// member cannot be g_autofree).
struct RawValue {
  gboolean flag = FALSE;
  gchar* text = nullptr;
  gchar** texts = nullptr;
  ~RawValue() {
    g_free(text);
    g_strfreev(texts);
  }
};

// The values as GLib hands them over, one per option of the table, so that
// every number is checked by the table and refused in the program's own
// words; and the options of the command line alone.
struct RawOptions {
  gboolean help = FALSE;
  gboolean version = FALSE;
  std::unique_ptr<RawValue[]> values = std::make_unique<RawValue[]>(CaptureOptionTable().size());
  gchar** addresses = nullptr;
  ~RawOptions() { g_strfreev(addresses); }
};

// Replaces an argument with its text in UTF-8: as given when it is UTF-8
// already (whatever the locale says), else converted from the locale's
// encoding; bytes that are neither are refused.
void MakeUtf8(const std::string& option, gchar*& value) {
  if (value == nullptr || g_utf8_validate(value, -1, nullptr)) return;
  const char* charset = nullptr;
  gchar* converted = nullptr;
  if (!g_get_charset(&charset)) converted = g_locale_to_utf8(value, -1, nullptr, nullptr, nullptr);
  if (converted == nullptr) throw UsageError(texts::kCliArgumentNotUtf8 + option);
  g_free(value);
  value = converted;
}

void MakeUtf8(const std::string& option, gchar** values) {
  for (gchar** value = values; value && *value; ++value) MakeUtf8(option, *value);
}

// A new context, for g_autoptr(GOptionContext). `entries` keeps the
// parser's entries alive as long as the context.
GOptionContext* MakeContext(RawOptions& raw, std::vector<GOptionEntry>& entries) {
  using namespace texts;
  entries.push_back({"help", 'h', 0, G_OPTION_ARG_NONE, &raw.help, kCliHelpHelp, nullptr});
  entries.push_back({"version", 0, 0, G_OPTION_ARG_NONE, &raw.version, kCliHelpVersion, nullptr});
  // Every value is taken as the bytes given (FILENAME): GLib would convert
  // texts from the locale's encoding and refuse UTF-8 under the C locale.
  // ParseCaptureOptions decides instead.
  const std::vector<CaptureOption>& table = CaptureOptionTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const CaptureOption& option = table[i];
    RawValue& value = raw.values[i];
    GOptionEntry entry = {option.name, option.short_name, 0, G_OPTION_ARG_FILENAME, &value.text,
                          option.help, option.argument};
    if (option.kind == OptionKind::kFlag) {
      entry.arg = G_OPTION_ARG_NONE;
      entry.arg_data = &value.flag;
    } else if (option.kind == OptionKind::kTexts) {
      entry.arg = G_OPTION_ARG_FILENAME_ARRAY;
      entry.arg_data = &value.texts;
    }
    entries.push_back(entry);
  }
  entries.push_back(
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.addresses, nullptr, nullptr});
  entries.push_back({nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr});
  return NewOptionContext(entries.data(), kCliParameters, kCliSummary, kCliDescription);
}

}  // namespace

std::string CaptureHelpText() {
  RawOptions raw;
  std::vector<GOptionEntry> entries;
  g_autoptr(GOptionContext) context = MakeContext(raw, entries);
  return OptionHelpText(context);
}

CaptureOptions ParseCaptureOptions(int argc, char** argv, const char* job_index) {
  RawOptions raw;
  std::vector<GOptionEntry> entries;
  g_autoptr(GOptionContext) context = MakeContext(raw, entries);
  ParseArguments(context, argc, argv);

  // The texts of the command line in UTF-8; file names stay the bytes given.
  const std::vector<CaptureOption>& table = CaptureOptionTable();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].kind == OptionKind::kFile) continue;
    const std::string name = "--" + std::string(table[i].name);
    MakeUtf8(name, raw.values[i].text);
    MakeUtf8(name, raw.values[i].texts);
  }
  MakeUtf8(texts::kCliParameters, raw.addresses);

  CaptureOptions options;
  options.help = raw.help;
  options.version = raw.version;
  if (options.help || options.version) return options;

  for (gchar** address = raw.addresses; address && *address; ++address) {
    options.addresses.push_back(*address);
  }
  LaterValues later;
  for (size_t i = 0; i < table.size(); ++i) {
    const RawValue& value = raw.values[i];
    std::vector<std::string> given;
    if (value.text) given.push_back(value.text);
    for (gchar** text = value.texts; text && *text; ++text) given.push_back(*text);
    if (given.empty() && !value.flag) continue;
    ApplyCaptureOption(table[i], given, options, later);
  }
  if (options.addresses.empty() && options.input.empty()) throw UsageError(texts::kCliNoAddress);
  FinishCaptureOptions(later, job_index, options);
  return options;
}

}  // namespace orvantis
