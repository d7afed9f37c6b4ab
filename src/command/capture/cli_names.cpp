#include "command/capture/cli_names.h"

#include <glib.h>

#include "base/glib_string.h"
#include "base/texts.h"
#include "picture/image_formats.h"

namespace orvantis {

namespace {

constexpr const char* kPlaceholders[] = {"{host}", "{path}", "{hash}", "{width}", "{n}", "{ext}"};

// Hexadecimal digits of {hash}: 16.7 million values, plenty for the few
// addresses of a run that would otherwise share a name.
constexpr size_t kHashDigits = 6;

// A {path} longer than this is cut and given a hash, so that the whole
// name stays under the 255 bytes a file name may have.
constexpr size_t kLongestPath = 120;

bool SafeCharacter(char c) { return g_ascii_isalnum(c) || c == '.' || c == '-' || c == '_'; }

// Every character that is not safe becomes '_', runs of '_' one.
std::string Sanitised(std::string_view text) {
  std::string safe;
  for (char c : text) {
    const char out = SafeCharacter(c) ? c : '_';
    if (out == '_' && !safe.empty() && safe.back() == '_') continue;
    safe += out;
  }
  return safe;
}

// The address's parts, or null when GLib cannot read it as a URI.
GUri* ParsedUri(const std::string& address) {
  return g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
}

std::string AsciiLower(const std::string& text) {
  return TakeGlibString(g_ascii_strdown(text.c_str(), -1));
}

}  // namespace

void CheckOutputTemplate(const std::string& output) {
  for (size_t at = 0; at < output.size(); ++at) {
    if (output[at] == '}') throw UsageError(texts::kCliBadTemplate + output);
    if (output[at] != '{') continue;
    bool known = false;
    for (std::string_view placeholder : kPlaceholders) {
      if (output.compare(at, placeholder.size(), placeholder) == 0) {
        at += placeholder.size() - 1;
        known = true;
        break;
      }
    }
    if (!known) throw UsageError(texts::kCliBadTemplate + output);
  }
}

std::string HostPart(const std::string& address) {
  g_autoptr(GUri) uri = ParsedUri(address);
  if (!uri) return Sanitised(address.substr(0, address.find(':')));
  std::string host = AsciiLower(g_uri_get_host(uri) ? g_uri_get_host(uri) : "");
  const int port = g_uri_get_port(uri);
  const std::string scheme = g_uri_get_scheme(uri);
  if (host.empty()) return Sanitised(scheme);
  if (port > 0) host += "_" + std::to_string(port);
  std::string safe = Sanitised(host);
  // "." or ".." as a name would leave the template's folder.
  if (safe.find_first_not_of('.') == std::string::npos) safe = "_";
  return safe;
}

std::string PathPart(const std::string& address) {
  g_autoptr(GUri) uri = ParsedUri(address);
  std::string path;
  if (uri) {
    path = g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri)) path += std::string("?") + query;
  } else {
    const size_t colon = address.find(':');
    path = colon == std::string::npos ? address : address.substr(colon + 1);
  }
  // The root is a name of its own, written as the path "/index" would be,
  // so that a template such as "{path}/{width}.png" stays in its folder.
  if (path.empty() || path == "/") return "_index";
  std::string safe = Sanitised(path);
  while (!safe.empty() && safe.back() == '_') safe.pop_back();
  if (safe.size() > kLongestPath) {
    const std::string hash =
        TakeGlibString(g_compute_checksum_for_string(G_CHECKSUM_SHA256, path.c_str(), -1));
    safe = safe.substr(0, kLongestPath) + "-" + hash.substr(0, 12);
  }
  return safe;
}

std::string AddressHash(const std::string& address) {
  return TakeGlibString(g_compute_checksum_for_string(G_CHECKSUM_SHA256, address.c_str(),
                                                      gssize(address.size())))
      .substr(0, kHashDigits);
}

std::string OutputFileName(const std::string& output, const NameParts& parts) {
  std::string name;
  for (size_t at = 0; at < output.size(); ++at) {
    const auto starts = [&](std::string_view placeholder) {
      if (output.compare(at, placeholder.size(), placeholder) != 0) return false;
      at += placeholder.size() - 1;
      return true;
    };
    if (starts("{host}")) {
      name += HostPart(parts.address);
    } else if (starts("{path}")) {
      name += PathPart(parts.address);
    } else if (starts("{hash}")) {
      name += AddressHash(parts.address);
    } else if (starts("{width}")) {
      name += std::to_string(parts.width);
    } else if (starts("{n}")) {
      name += std::to_string(parts.line);
    } else if (starts("{ext}")) {
      name += FormatInfo(parts.format).name;
    } else {
      name += output[at];
    }
  }
  return name;
}

}  // namespace orvantis
