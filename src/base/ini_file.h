#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

// An INI text held in memory, with the semantics of the classic private
// profile functions: "[name]" lines open sections, "key=value" lines hold
// values, section and key names match without regard to ASCII case, reading
// removes blanks around names and values and one pair of double (or single)
// quotes enclosing a value, and at most 2047 characters of a value come back.
// Lines that are neither (comments, blank lines, junk) are kept as they are.
// A repeated section or key: the first one counts, for reads and writes.
class IniDocument {
 public:
  static IniDocument Parse(std::string_view utf8_text);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Replaces the value of an existing key in its line, or adds the key at
  // the end of its section, or adds the section at the end of the text.
  // CR and LF are removed from the value so that it stays one line.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The whole text, every line ended by CR LF.
  std::string Serialize() const;

 private:
  std::vector<std::string> lines_;
};

inline constexpr size_t kIniMaxValueLength = 2047;

// The settings file on disk. Reads treat a missing or unreadable file as
// empty; the file is decoded with DecodeStoredText.
class SettingsFile {
 public:
  explicit SettingsFile(std::string path) : path_(std::move(path)) {}

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // The integer value of the entry's text, or `fallback`.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  // Read, change and atomically replace the file (UTF-8, CR LF). Throws
  // Error("Unable to write to " + path) on failure; the old file then stays.
  void WriteString(std::string_view section, std::string_view key, std::string_view value) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace orvantis
