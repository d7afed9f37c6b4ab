// The history list: parsing any text, and the round trip of any list whose
// items can be stored in the line format.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "base/history_file.h"
#include "fuzz_check.h"

using orvantis::ParseHistory;
using orvantis::SerializeHistory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = ParseHistory(text);
  size_t total = 0;
  for (const std::string& item : items) {
    FUZZ_CHECK(item.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    total += item.size();
  }
  FUZZ_CHECK(total <= size);
  FUZZ_CHECK(items.empty() == (text.empty() || text.front() == '\0'));
  FUZZ_CHECK(ParseHistory(SerializeHistory(items)) == items);

  // The same bytes read as a list of items built from the input: after
  // removing what the format cannot hold, the list survives a round trip.
  FuzzedDataProvider input(data, size);
  std::vector<std::string> list;
  while (input.remaining_bytes() > 0) {
    std::string item = input.ConsumeRandomLengthString(64);
    std::erase_if(item, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    list.push_back(std::move(item));
  }
  const std::string serialized = SerializeHistory(list);
  FUZZ_CHECK(ParseHistory(serialized) == list);
  return 0;
}
