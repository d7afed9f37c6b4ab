/*
 * Works out which pictures a run makes. Addresses from the command line come first, then those
 * read from a list, and each is paired with each width. A pair gets its file name, is checked
 * against the names already given, and is kept when ShareOf assigns it to this run's shard. Input
 * that cannot be planned ends in UsageError before a plan is returned.
 */
#include "command/cli_plan.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>

#include "base/address.h"
#include "base/text_format.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "command/cli_names.h"

namespace orvantis {

std::vector<AddressLine> ParseAddressLines(std::string_view text) {
  std::vector<AddressLine> lines;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Blank and comment lines are counted too, so the number is the line's place in the text:
    // "a\n\n#b\nc" gives a with 1 and c with 4.
    ++number;
    const std::string line = Trimmed(text.substr(start, end - start));
    if (!line.empty() && line[0] != '#') lines.push_back({line, number});
    start = end + 1;
  }
  return lines;
}

std::vector<AddressLine> ReadAddressList(const std::string& path) {
  if (path == "-") {
    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    return ParseAddressLines(text);
  }
  // Read whole, not through ReadFileBytes: a list may come from a pipe
  // (-i <(...)), which is no regular file.
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    throw UsageError(texts::kCliCannotReadList + std::string(error ? error->message : ""));
  }
  return ParseAddressLines(std::string_view(contents, length));
}

// The share depends on nothing but the address, the width and the count, so separate runs agree on
// it without talking to each other. The digest's first eight bytes form a number, reduced to 1
// through count: 10 with a count of 4 gives 10 % 4 + 1 = 3. The count must be above zero. The line
// break in the key keeps "a1" at 2 apart from "a" at 12.
int ShareOf(const std::string& address, int width, int count) {
  const std::string key = address + "\n" + std::to_string(width);
  g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(key.data()), gssize(key.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  uint64_t number = 0;
  for (int i = 0; i < 8; ++i) number = number << 8 | digest[i];
  return int(number % uint64_t(count)) + 1;
}

std::vector<PlannedPicture> PlanPictures(const CaptureOptions& options,
                                         const std::vector<AddressLine>& listed) {
  std::vector<AddressLine> addresses;
  for (size_t i = 0; i < options.addresses.size(); ++i) {
    // Numbered from 1 by position, so a command-line address and a list line can carry the same
    // number.
    addresses.push_back({Trimmed(options.addresses[i]), int(i) + 1});
  }
  addresses.insert(addresses.end(), listed.begin(), listed.end());
  if (addresses.empty()) throw UsageError(texts::kCliNoAddress);

  const bool to_standard_output = options.output == "-";
  std::vector<PlannedPicture> pictures;
  // File name -> the address and width it shows.
  std::map<std::string, std::pair<std::string, int>> names;
  for (const AddressLine& given : addresses) {
    const std::string address = AddressToLoad(given.text);
    for (int width : options.widths) {
      PlannedPicture picture{given.text, address, width, given.line, ""};
      if (!to_standard_output) {
        picture.file = OutputFileName(options.output, {address, width, given.line, options.format});
        // Names are recorded before the shard is looked at, so a clash stops the run even when the
        // picture belongs to another shard.
        auto [place, added] = names.emplace(picture.file, std::make_pair(address, width));
        // The same address twice in the list is one picture.
        if (!added && place->second == std::make_pair(address, width)) continue;
        if (!added) {
          throw UsageError(FormatText(texts::kCliSameFileName,
                                      {{"file", picture.file}, {"template", options.output}}));
        }
      }
      if (ShareOf(given.text, width, options.shard.count) == options.shard.index) {
        pictures.push_back(std::move(picture));
      }
    }
  }
  // Counts what is left after sharding. Repeated addresses count separately here, as no names were
  // recorded to merge them.
  if (to_standard_output && pictures.size() > 1) throw UsageError(texts::kCliOneToStandardOutput);
  return pictures;
}

}  // namespace orvantis
