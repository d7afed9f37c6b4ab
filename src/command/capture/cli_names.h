#pragma once

// File names of the pictures, from the --output template, and the formats'
// names and extensions. The bottom of the command's options, names and
// plan: it knows nothing of the options.

#include <optional>
#include <string>

#include "command/cli_usage_error.h"
#include "picture/image_file.h"

namespace orvantis {

// What a template's placeholders stand for in one picture's name.
struct NameParts {
  std::string address;  // the address loaded (with its scheme)
  int width = 0;
  int line = 0;  // {n}: the address's line in the list, or its place among the arguments
  ImageFormat format = ImageFormat::kJpeg;
};

// Throws UsageError when `output` holds a brace that does not open or close
// one of {host}, {path}, {hash}, {width}, {n}, {ext}.
void CheckOutputTemplate(const std::string& output);

// The template with its placeholders filled in:
// - {host}: the address's host, with "_PORT" when it names a port; the
//   scheme ("file", "data", ...) for an address without a host;
// - {path}: the path and query, every character other than letters, digits,
//   '.', '-' and '_' made '_' (so no '/' and no "..": the name stays in the
//   template's folder), runs of '_' as one, "_index" for the root ("/" or
//   nothing); a long one is cut and ends in a short hash of the whole, so it
//   stays unique and fits in a file name;
// - {hash}: the first hexadecimal digits of the SHA-256 of the whole
//   address, so different addresses get different names;
// - {width}, {n}: decimal numbers; {ext}: "png", "jpg" or "bmp".
// The same parts always give the same name, on any machine.
std::string OutputFileName(const std::string& output, const NameParts& parts);

// The host part and path part alone, as OutputFileName fills them in.
std::string HostPart(const std::string& address);
std::string PathPart(const std::string& address);
std::string AddressHash(const std::string& address);

}  // namespace orvantis
