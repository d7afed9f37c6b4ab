#pragma once

// Which pictures a run makes: the addresses, the widths, the share of this
// process, and their file names.

#include <string>
#include <string_view>
#include <vector>

#include "command/capture/cli_options.h"

namespace orvantis {

struct AddressLine {
  std::string text;  // as written, blanks around it removed
  int line = 0;      // 1-based line number in the list
  bool operator==(const AddressLine&) const = default;
};

// The addresses of a list, one a line; blank lines and lines whose first
// non-blank character is '#' are skipped. Line ends may be "\n" or "\r\n".
std::vector<AddressLine> ParseAddressLines(std::string_view text);

// The list in the file at `path`, or on standard input for "-". Throws
// UsageError naming the file when it cannot be read.
std::vector<AddressLine> ReadAddressList(const std::string& path);

// Which share (1..count) makes the picture of `address` at `width`: the
// first 8 bytes of the SHA-256 of "address\nwidth", as a big-endian number,
// modulo count, plus 1. It depends on nothing but the address as written
// and the width, so every machine and every run agrees, whatever the order
// of the list or the lines added to it since.
int ShareOf(const std::string& address, int width, int count);

struct PlannedPicture {
  std::string given;    // the address as written
  std::string address;  // the address to load
  int width = 0;
  int line = 0;
  std::string file;  // empty when the picture goes to standard output
};

// Every picture of the run in order (addresses, then widths), only those of
// `options.shard`. The addresses come from the arguments and then from
// `listed` (the input list, when there is one); an address repeated (as it
// is loaded) makes its pictures once. Under the default template, pictures
// of different addresses that would share a name are named by
// kHashedOutputTemplate instead. Throws UsageError when two different
// pictures of the whole list (not only this share) would still get the same
// file name, or when standard output is to take more than one picture.
std::vector<PlannedPicture> PlanPictures(const CaptureOptions& options,
                                         const std::vector<AddressLine>& listed);

}  // namespace orvantis
