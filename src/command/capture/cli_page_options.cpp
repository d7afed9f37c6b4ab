#include "command/capture/cli_page_options.h"

#include <glib.h>

#include "base/text_format.h"
#include "base/texts.h"
#include "command/cli_secret_value.h"
#include "command/cli_usage_error.h"

namespace orvantis {

namespace {

constexpr const char* kCookieOption = "--cookie";
constexpr const char* kAuthOption = "--auth";

// The secret behind `given`, split at the first `separator`; refused when
// it has none, an empty first part, or a control character.
std::pair<std::string, std::string> SecretPair(const char* option, const std::string& given,
                                               char separator, const char* form, const char* part) {
  const std::string value = SecretValue(option, given);
  CheckSecretText(option, value);
  const size_t at = value.find(separator);
  if (at == std::string::npos) {
    throw UsageError(FormatText(texts::kCliSecretBadForm, {{"option", option}, {"form", form}}));
  }
  if (at == 0) {
    throw UsageError(FormatText(texts::kCliSecretEmptyName, {{"option", option}, {"part", part}}));
  }
  return {value.substr(0, at), value.substr(at + 1)};
}

}  // namespace

std::string CheckedCookieOption(const std::string& given) {
  const auto [name, value] =
      SecretPair(kCookieOption, given, '=', texts::kCliSecretFormCookie, texts::kCliSecretPartName);
  // What would end the cookie or read as another one in its header.
  if (name.find_first_of(" \t;,\"") != std::string::npos) {
    throw UsageError(texts::kCliCookieBadName);
  }
  if (value.find(';') != std::string::npos) throw UsageError(texts::kCliCookieBadValue);
  return name + "=" + value;
}

std::string CheckedAuthOption(const std::string& given) {
  const auto [user, password] =
      SecretPair(kAuthOption, given, ':', texts::kCliSecretFormAuth, texts::kCliSecretPartUser);
  return user + ":" + password;
}

std::pair<std::string, std::string> SplitCookie(const std::string& checked) {
  const size_t at = checked.find('=');
  return {checked.substr(0, at), checked.substr(at + 1)};
}

std::pair<std::string, std::string> SplitAuth(const std::string& checked) {
  const size_t at = checked.find(':');
  return {checked.substr(0, at), checked.substr(at + 1)};
}

std::string CheckedColorScheme(const std::string& given) {
  if (given != "light" && given != "dark") throw UsageError(texts::kCliBadColorScheme + given);
  return given;
}

std::string CheckedTimeZone(const std::string& given) {
  // A name of the database, not a rule or an offset that GLib would also
  // take: the page's scripts know zones by name only.
  const bool named = g_regex_match_simple("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9][A-Za-z0-9_+-]*)*$",
                                          given.c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT);
  const char* folder = g_getenv("TZDIR");
  g_autofree gchar* file =
      g_build_filename(folder && *folder ? folder : "/usr/share/zoneinfo", given.c_str(), nullptr);
  g_autoptr(GTimeZone) zone = named ? g_time_zone_new_identifier(given.c_str()) : nullptr;
  if (zone == nullptr || !g_file_test(file, G_FILE_TEST_IS_REGULAR))
    throw UsageError(texts::kCliUnknownTimeZone + given);
  return given;
}

std::string CheckedLocale(const std::string& given) {
  // Language, then script, region and variants, as the web's tags have them.
  const bool shaped = g_regex_match_simple(
      "^[A-Za-z]{2,3}(-[A-Za-z]{4})?(-([A-Za-z]{2}|[0-9]{3}))?(-([A-Za-z0-9]{5,8}|[0-9][A-Za-z0-"
      "9]{3}))*$",
      given.c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT);
  if (!shaped) throw UsageError(texts::kCliBadLocale + given);
  return given;
}

std::string CheckedMoment(const std::string& given) {
  MomentMilliseconds(given, "");
  return given;
}

int64_t MomentMilliseconds(const std::string& moment, const std::string& zone) {
  g_autoptr(GTimeZone) time_zone =
      zone.empty() ? g_time_zone_new_utc() : g_time_zone_new_identifier(zone.c_str());
  g_autoptr(GDateTime) time =
      time_zone ? g_date_time_new_from_iso8601(moment.c_str(), time_zone) : nullptr;
  if (time == nullptr) throw UsageError(texts::kCliBadMoment + moment);
  return g_date_time_to_unix(time) * 1000 + g_date_time_get_microsecond(time) / 1000;
}

}  // namespace orvantis
