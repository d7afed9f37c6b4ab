/*
 * Keeps an INI text as its raw lines and interprets them anew on each lookup, so a change touches
 * one entry and leaves comments and unknown lines in place. SettingsFile holds nothing but the
 * path: each read loads and parses the file again, and a write loads it, changes the document and
 * replaces the whole file. Get and Set share the same line parsers, so both settle on the same
 * section and key.
 */
#include "base/ini_file.h"

#include <algorithm>
#include <cerrno>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/stored_text.h"
#include "base/text_lines.h"
#include "base/text_values.h"
#include "base/texts.h"

namespace orvantis {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view StripBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Bytes outside A to Z pass unchanged, so names in other scripts must match byte for byte,
// whatever the locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  // The sizes must be compared first, since this form of std::equal reads b for the full length of
  // a.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// The name of a "[name]" line, or nullopt for any other line. The last ']'
// closes the name, so a name that itself holds ']' still reads back.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = StripBlanks(line);
  if (!line.starts_with('[')) return std::nullopt;
  size_t close = line.rfind(']');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  // Text after the closing bracket is ignored: "[a]b] x" gives "a]b".
  return StripBlanks(line.substr(1, close - 1));
}

// Both members point into the parsed line, so they are valid only while that line is neither
// changed nor destroyed.
struct KeyLine {
  std::string_view key;    // Blanks removed.
  std::string_view value;  // As written after the '='.
};

// The first '=' divides the line: "a=b=c" has the key "a" and the value "b=c". A '#' does not
// start a comment here, so "#a=1" is an entry with the key "#a".
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  std::string_view content = StripBlanks(line);
  if (content.empty() || content.front() == ';' || content.front() == '[') {
    return std::nullopt;
  }
  size_t equals = content.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{StripBlanks(content.substr(0, equals)), content.substr(equals + 1)};
}

// The value as a reader sees it: blanks and one pair of enclosing quotes
// removed, then cut to the length limit without splitting a character.
std::string ReadValue(std::string_view raw) {
  std::string_view value = StripBlanks(raw);
  // Blanks inside the quotes survive because stripping came before. The size test keeps a lone
  // quote from counting as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (value.size() > kIniMaxValueLength) {
    // The limit counts bytes, and the removed quotes are not part of it. value[cut] is the first
    // byte dropped, so stepping back while it is a continuation byte ends at a character's start.
    size_t cut = kIniMaxValueLength;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    value = value.substr(0, cut);
  }
  return std::string(value);
}

// A line break inside a name or value would make the entry parse as two lines the next time.
std::string WithoutLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') result.push_back(c);
  }
  return result;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view utf8_text) {
  IniDocument document;
  document.lines_ = SplitLines(utf8_text);
  return document;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  size_t i = 0;
  for (; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i]);
    if (name && SameName(*name, section)) break;
  }
  // Starts below the header that was found. If there was none, i is already past the end and the
  // loop does not run. The next header ends the search, so a later section of the same name is not
  // consulted.
  for (++i; i < lines_.size(); ++i) {
    if (SectionName(lines_[i])) break;
    auto entry = ParseKeyLine(lines_[i]);
    if (entry && SameName(entry->key, key)) return ReadValue(entry->value);
  }
  return std::nullopt;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Cleaning comes before the search, so the names looked for are the names that would be written.
  std::string clean_section = WithoutLineBreaks(section);
  std::string clean_key = WithoutLineBreaks(key);
  std::string clean_value = WithoutLineBreaks(value);

  size_t header = 0;
  while (header < lines_.size()) {
    auto name = SectionName(lines_[header]);
    if (name && SameName(*name, clean_section)) break;
    ++header;
  }

  if (header == lines_.size()) {
    // Keep a blank line between the old text and the new section.
    if (!lines_.empty() && !StripBlanks(lines_.back()).empty()) {
      lines_.emplace_back();
    }
    lines_.push_back("[" + clean_section + "]");
    lines_.push_back(clean_key + "=" + clean_value);
    return;
  }

  // Follows the last entry of the section, so a new key lands before trailing blank lines and
  // comments. For "[a]", "x=1", "", "[b]" it ends at 2, between "x=1" and the blank line; in a
  // section without entries it stays right below the header.
  size_t insert_at = header + 1;
  for (size_t i = header + 1; i < lines_.size(); ++i) {
    if (SectionName(lines_[i])) break;
    auto entry = ParseKeyLine(lines_[i]);
    if (!entry) continue;
    // entry->key points into the line being replaced; the new string is built in full before the
    // assignment overwrites it.
    if (SameName(entry->key, clean_key)) {
      // The key keeps the spelling it has in the file.
      lines_[i] = std::string(entry->key) + "=" + clean_value;
      return;
    }
    insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                clean_key + "=" + clean_value);
}

std::string IniDocument::Serialize() const { return JoinLinesCrLf(lines_); }

namespace {

IniDocument ReadDocument(const std::string& path) {
  ReadFailure failure;
  std::optional<std::string> bytes = ReadFileBytes(path, &failure);
  // A failed read gives an empty document, so lookups end in the caller's fallback.
  return IniDocument::Parse(bytes ? DecodeStoredText(*bytes) : std::string());
}

}  // namespace

std::string SettingsFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
  std::optional<std::string> value = ReadDocument(path_).Get(section, key);
  return value ? *value : std::string(fallback);
}

int32_t SettingsFile::ReadInteger(std::string_view section, std::string_view key,
                                  int32_t fallback) const {
  std::optional<std::string> value = ReadDocument(path_).Get(section, key);
  return value ? IntegerValueOr(*value, fallback) : fallback;
}

void SettingsFile::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) const {
  const std::string failure = texts::kUnableToWriteTo + path_;
  ReadFailure read_failure;
  std::optional<std::string> bytes = ReadFileBytes(path_, &read_failure);
  // A file that exists but cannot be read must not be replaced by a file
  // holding only the new entry.
  if (!bytes && read_failure.error_number != ENOENT) throw Error(failure);

  // A missing file starts as an empty document, so the first write creates it.
  IniDocument document = IniDocument::Parse(bytes ? DecodeStoredText(*bytes) : std::string());
  document.Set(section, key, value);
  try {
    WriteFileAtomically(path_, document.Serialize(), failure);
  } catch (...) {
    // Whatever went wrong, the caller gets the same text naming the path.
    throw Error(failure);
  }
}

}  // namespace orvantis
