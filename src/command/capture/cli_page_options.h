#pragma once

// The values of the capture's options for logins and the page's
// environment, checked as they are read (each refusal is a UsageError in
// the program's words, which never repeat a secret). No toolkit.

#include <cstdint>
#include <string>
#include <utility>

namespace orvantis {

// --cookie: "NAME=VALUE", or a secret form (cli_secret_value.h) that reads
// it; returns what it stands for, checked.
std::string CheckedCookieOption(const std::string& given);
// --auth: "USER:PASSWORD", or a secret form that reads it; checked.
std::string CheckedAuthOption(const std::string& given);
// --color-scheme: "light" or "dark".
std::string CheckedColorScheme(const std::string& given);
// --timezone: a name of the zone database ("Europe/Berlin", "UTC").
std::string CheckedTimeZone(const std::string& given);
// --locale: a language tag of the usual shape ("de", "de-DE", "zh-Hans-CN").
std::string CheckedLocale(const std::string& given);
// --freeze-time: an ISO 8601 date and time.
std::string CheckedMoment(const std::string& given);

// A checked --cookie or --auth value at its first '=' or ':'.
std::pair<std::string, std::string> SplitCookie(const std::string& checked);
std::pair<std::string, std::string> SplitAuth(const std::string& checked);

// The checked moment of --freeze-time in milliseconds since 1970; one
// written without an offset is a time of `zone` (a checked --timezone), or
// of UTC when that is empty.
int64_t MomentMilliseconds(const std::string& moment, const std::string& zone);

}  // namespace orvantis
