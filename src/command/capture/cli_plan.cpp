#include "command/capture/cli_plan.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "base/address.h"
#include "base/text_format.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "command/capture/cli_names.h"

namespace orvantis {

std::vector<AddressLine> ParseAddressLines(std::string_view text) {
  std::vector<AddressLine> lines;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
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
    addresses.push_back({Trimmed(options.addresses[i]), int(i) + 1});
  }
  addresses.insert(addresses.end(), listed.begin(), listed.end());
  if (addresses.empty()) throw UsageError(texts::kCliNoAddress);

  // Every picture of the whole list (not only this share), so every share
  // gives a picture the same name. The same address twice is one picture.
  const bool to_standard_output = options.output == "-";
  std::vector<PlannedPicture> all;
  std::set<std::pair<std::string, int>> seen;
  for (const AddressLine& given : addresses) {
    const std::string address = AddressToLoad(given.text);
    for (int width : options.widths) {
      if (!seen.emplace(address, width).second) continue;
      PlannedPicture picture{given.text, address, width, given.line, ""};
      if (!to_standard_output) {
        picture.file = OutputFileName(options.output, {address, width, given.line, options.format});
      }
      all.push_back(std::move(picture));
    }
  }

  // Under the default template, addresses that differ only where {path}
  // cannot show it (a trailing '/', the scheme, a #fragment) share a name:
  // those, and only those, get the address's hash in their names.
  if (options.output == kDefaultOutputTemplate) {
    std::map<std::string, std::set<std::string>> addresses_by_name;
    for (const PlannedPicture& picture : all)
      addresses_by_name[picture.file].insert(picture.address);
    for (PlannedPicture& picture : all) {
      if (addresses_by_name[picture.file].size() < 2) continue;
      picture.file = OutputFileName(kHashedOutputTemplate,
                                    {picture.address, picture.width, picture.line, options.format});
    }
  }

  std::vector<PlannedPicture> pictures;
  // File name -> the picture that has it.
  std::map<std::string, const PlannedPicture*> names;
  for (const PlannedPicture& picture : all) {
    if (!to_standard_output) {
      auto [place, added] = names.emplace(picture.file, &picture);
      if (!added) {
        // What tells the two apart is what the template lacks.
        const bool same_address = place->second->address == picture.address;
        throw UsageError(FormatText(
            same_address ? texts::kCliSameFileNameWidths : texts::kCliSameFileNameAddresses,
            {{"file", picture.file}, {"template", options.output}}));
      }
    }
    if (ShareOf(picture.given, picture.width, options.shard.count) == options.shard.index) {
      pictures.push_back(picture);
    }
  }
  if (to_standard_output && pictures.size() > 1) throw UsageError(texts::kCliOneToStandardOutput);
  return pictures;
}

}  // namespace orvantis
