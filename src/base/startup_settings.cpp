/*
 * Reads and writes the start page and width choice kept in the settings file, and builds the
 * status text and the built-in address. The reader and the writers share the section and key names
 * below, so a renamed key loses the values already stored.
 */
#include "base/startup_settings.h"

#include <glib.h>

#include "base/file_checks.h"
#include "base/glib_string.h"
#include "base/program_files.h"
#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

constexpr const char* kFirstPageSection = "FirstPage";
constexpr const char* kFirstPageKey = "FirstPage";
constexpr const char* kWidthSection = "ScreenWidth";
constexpr const char* kWidthKey = "Default";

}  // namespace

std::string WidthStatusText(std::string_view label) {
  return FormatText(texts::kStatusText, {{"width", std::string(label)}});
}

StartupChoices ReadStartupChoices(const SettingsFile& settings,
                                  const std::string& builtin_address) {
  StartupChoices choices;
  choices.start_page = settings.ReadString(kFirstPageSection, kFirstPageKey, builtin_address);
  // Trimming only decides emptiness; a start page with blanks is kept as is.
  if (Trimmed(choices.start_page).empty()) choices.start_page = builtin_address;
  const int32_t index = settings.ReadInteger(kWidthSection, kWidthKey, 0);
  // With 8 choices the accepted range is 0 to 6; a stored 7 (the custom width) or -1 leaves the
  // index at 0. The cast keeps the arithmetic signed.
  if (index >= 0 && index <= int(kWidthChoices.size()) - 2) choices.width_index = index;
  return choices;
}

// The index is stored unchecked; ReadStartupChoices does the range check.
void WriteWidthIndex(const SettingsFile& settings, int index) {
  settings.WriteString(kWidthSection, kWidthKey, std::to_string(index));
}

void WriteStartPage(const SettingsFile& settings, const std::string& address) {
  settings.WriteString(kFirstPageSection, kFirstPageKey, address);
}

std::string BuiltinAddress() {
  const std::string path = ProgramDataPath("orvantis/about.html");
  if (path.empty() || !IsRegularFile(path)) return "about:blank";
  const std::string address = TakeGlibString(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return address.empty() ? "about:blank" : address;
}

}  // namespace orvantis
