// The history list: parsing any text, and the round trip of any list through
// the file's bytes: every stored address comes back as one line, unchanged
// when it is valid UTF-8 (the only text the address field gives).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "base/address.h"
#include "base/history_file.h"
#include "base/stored_text.h"
#include "fuzz_check.h"

using orvantis::AddressAsOneLine;
using orvantis::DecodeStoredText;
using orvantis::ParseHistory;
using orvantis::SerializeHistory;

namespace {

// Stored and read back as the file is, each address is one line, and a valid
// one is as it was less the CR, LF and NUL that a line cannot hold.
void CheckStoredLines(const std::vector<std::string>& list) {
  const std::vector<std::string> back = ParseHistory(DecodeStoredText(SerializeHistory(list)));
  FUZZ_CHECK(back.size() == list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string one_line = AddressAsOneLine(list[i]);
    FUZZ_CHECK(one_line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    if (orvantis::fuzz::IsUtf8AllowingNul(one_line)) FUZZ_CHECK(back[i] == one_line);
  }
}

}  // namespace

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
  CheckStoredLines(items);

  // The same bytes read as a list of addresses of any content.
  FuzzedDataProvider input(data, size);
  std::vector<std::string> list;
  while (input.remaining_bytes() > 0) list.push_back(input.ConsumeRandomLengthString(64));
  CheckStoredLines(list);
  return 0;
}
