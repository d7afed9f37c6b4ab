#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/ini_file.h"
#include "base/text_values.h"
#include "base/texts.h"

namespace orvantis {

// The width list, in list order. The last choice opens the width dialog and
// is never restored at start-up.
inline constexpr std::array<std::string_view, 8> kWidthChoices = {
    "1400", "1024", "800", "640", "1600", "2048", "2560", texts::kCustomWidthChoice};
inline constexpr int kCustomWidthIndex = 7;

// "当模拟屏幕宽度：" + label + "像素".
std::string WidthStatusText(std::string_view label);

// What start-up takes from the settings file.
struct StartupChoices {
  std::string start_page;
  int width_index = 0;
};

// The start page (the built-in address when absent or blank) and the width
// index (0 unless the stored index names one of the fixed choices).
StartupChoices ReadStartupChoices(const SettingsFile& settings, const std::string& builtin_address);

// Stores the selected width choice's index. Throws Error("Unable to write
// to ...") on failure.
void WriteWidthIndex(const SettingsFile& settings, int index);

// Stores the start page opened by the next start. Throws Error("Unable to
// write to ...") on failure.
void WriteStartPage(const SettingsFile& settings, const std::string& address);

// The address of the about page shipped with the program.
std::string BuiltinAddress();

}  // namespace orvantis
