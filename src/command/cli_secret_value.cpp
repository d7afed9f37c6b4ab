/*
 * Resolves what an option's argument stands for and checks the text of a secret. The two steps are
 * separate: SecretValue returns what the file, the variable or the argument holds without judging
 * its characters, so a caller that needs plain text passes the result on to CheckSecretText. Both
 * refuse by throwing UsageError, and no state is kept between calls.
 */
#include "command/cli_secret_value.h"

#include <glib.h>

#include <optional>

#include "base/stored_text.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "command/cli_usage_error.h"

namespace orvantis {

namespace {

constexpr std::string_view kFileMark = "@";
constexpr std::string_view kVariableMark = "@env:";
// A secret is a line; a larger file is the wrong file.
constexpr size_t kSecretFileLimit = size_t(64) << 10;

std::string WithoutFinalLineBreak(std::string text) {
  // The order lets "\r\n" go as one break: "key\r\n" gives "key", while "key\n\n" keeps its first
  // "\n".
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

}  // namespace

std::string SecretValue(const std::string& option, const std::string& given) {
  // Tested before the bare "@", which begins this mark too; the other way round "@env:TOKEN" would
  // be read as a file named "env:TOKEN".
  if (given.rfind(kVariableMark, 0) == 0) {
    const std::string name = given.substr(kVariableMark.size());
    const char* value = name.empty() ? nullptr : g_getenv(name.c_str());
    // A variable set to nothing passes and gives an empty value.
    if (value == nullptr) {
      throw UsageError(
          FormatText(texts::kCliSecretVariableUnset, {{"option", option}, {"name", name}}));
    }
    return value;
  }
  if (given.rfind(kFileMark, 0) == 0) {
    const std::string path = given.substr(kFileMark.size());
    ReadFailure failure;
    const std::optional<std::string> bytes = ReadFileBytes(path, &failure, kSecretFileLimit);
    if (!bytes) {
      throw UsageError(
          FormatText(texts::kCliSecretFileUnreadable, {{"option", option}, {"file", path}}) +
          failure.reason);
    }
    return WithoutFinalLineBreak(*bytes);
  }
  return given;
}

void CheckSecretText(const std::string& option, const std::string& value) {
  // Validation comes first because the walk below needs well-formed UTF-8 to step from character
  // to character.
  bool plain = g_utf8_validate(value.data(), gssize(value.size()), nullptr);
  for (const char* at = value.c_str(); plain && *at; at = g_utf8_next_char(at)) {
    plain = !g_unichar_iscntrl(g_utf8_get_char(at));
  }
  // A NUL inside ends the C string early: counted as a control character.
  if (!plain || value.find('\0') != std::string::npos) {
    throw UsageError(FormatText(texts::kCliSecretControl, {{"option", option}}));
  }
}

}  // namespace orvantis
