// Feeds arbitrary file bytes through decoding, parsing, reading and writing
// of the settings format and checks what must hold for any input.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "base/ini_file.h"
#include "base/stored_text.h"
#include "fuzz_check.h"

namespace {

using orvantis::IniDocument;
using orvantis::kIniMaxValueLength;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// A section name that a "[name]" line can carry and give back.
bool IsWritableSection(std::string_view name) {
  return !HasLineBreak(name) && (name.empty() || (!IsBlank(name.front()) && !IsBlank(name.back())));
}

// A key name that a "key=value" line can carry and give back.
bool IsWritableKey(std::string_view key) {
  return !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
         (key.empty() || (!IsBlank(key.front()) && !IsBlank(key.back()) && key.front() != ';' &&
                          key.front() != '['));
}

// A value that reads back exactly as it was written.
bool IsPlainValue(std::string_view value) {
  if (value.size() > kIniMaxValueLength || HasLineBreak(value)) return false;
  if (value.empty()) return true;
  if (IsBlank(value.front()) || IsBlank(value.back())) return false;
  bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front();
  return !quoted;
}

// Lines hold no CR or LF, so every CR LF ends exactly one line.
size_t LineCount(std::string_view text) {
  size_t count = 0;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

void CheckReadValue(const std::optional<std::string>& value) {
  if (!value) return;
  FUZZ_CHECK(value->size() <= kIniMaxValueLength);
  FUZZ_CHECK(!HasLineBreak(*value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(24);
  const std::string key = input.ConsumeRandomLengthString(24);
  const std::string value = input.ConsumeRandomLengthString(3000);
  const std::string other_section = input.ConsumeRandomLengthString(24);
  const std::string other_key = input.ConsumeRandomLengthString(24);
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const std::string text = orvantis::DecodeStoredText(bytes);
  FUZZ_CHECK(orvantis::fuzz::IsUtf8AllowingNul(text));

  IniDocument document = IniDocument::Parse(text);
  const std::optional<std::string> other_before = document.Get(other_section, other_key);
  CheckReadValue(other_before);
  CheckReadValue(document.Get(section, key));

  // Writing out and reading in again changes nothing.
  const std::string serialized = document.Serialize();
  IniDocument reparsed = IniDocument::Parse(serialized);
  FUZZ_CHECK(reparsed.Serialize() == serialized);
  FUZZ_CHECK(reparsed.Get(other_section, other_key) == other_before);

  document.Set(section, key, value);
  const std::string after_set = document.Serialize();
  // Whatever the value holds, Set changes one line or adds a key line, or
  // adds a section: at most a blank line, its header and the key line.
  const size_t added = LineCount(after_set) - LineCount(serialized);
  FUZZ_CHECK(LineCount(after_set) >= LineCount(serialized) && added <= 3);

  IniDocument reread = IniDocument::Parse(after_set);
  if (IsWritableSection(section) && IsWritableKey(key)) {
    std::optional<std::string> got = reread.Get(section, key);
    FUZZ_CHECK(got.has_value());
    CheckReadValue(got);
    if (IsPlainValue(value)) FUZZ_CHECK(*got == value);
    // Other entries are not disturbed.
    if (!(SameName(section, other_section) && SameName(key, other_key))) {
      FUZZ_CHECK(reread.Get(other_section, other_key) == other_before);
    }
  }
  return 0;
}
