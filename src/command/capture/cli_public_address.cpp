#include "command/capture/cli_public_address.h"

#include <cstdint>
#include <cstring>

namespace orvantis {

namespace {

struct Range {
  uint32_t base;
  int bits;
};

bool InRange(uint32_t address, const Range& range) {
  const uint32_t mask = range.bits == 0 ? 0 : ~uint32_t(0) << (32 - range.bits);
  return (address & mask) == (range.base & mask);
}

bool IsPublicV4(const uint8_t* bytes) {
  const uint32_t address = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                           uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
  static constexpr Range kNotPublic[] = {
      {0x00000000, 8},   // "this" network
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // shared by carriers
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local
      {0xAC100000, 12},  // private
      {0xC0000000, 24},  // protocol assignments
      {0xC0000200, 24},  // documentation
      {0xC0A80000, 16},  // private
      {0xC6120000, 15},  // benchmarking
      {0xC6336400, 24},  // documentation
      {0xCB007100, 24},  // documentation
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved, broadcast
  };
  for (const Range& range : kNotPublic) {
    if (InRange(address, range)) return false;
  }
  return true;
}

}  // namespace

bool IsPublicAddress(GInetAddress* address) {
  const uint8_t* bytes = g_inet_address_to_bytes(address);
  if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4) return IsPublicV4(bytes);
  // An IPv4 address written as IPv6 (::ffff:a.b.c.d, and the translated
  // 64:ff9b::a.b.c.d) reaches that IPv4 address.
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  static constexpr uint8_t kTranslated[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(bytes, kMapped, 12) == 0 || std::memcmp(bytes, kTranslated, 12) == 0) {
    return IsPublicV4(bytes + 12);
  }
  if (g_inet_address_get_is_any(address) || g_inet_address_get_is_loopback(address) ||
      g_inet_address_get_is_link_local(address) || g_inet_address_get_is_site_local(address) ||
      g_inet_address_get_is_multicast(address)) {
    return false;
  }
  if ((bytes[0] & 0xfe) == 0xfc) return false;  // unique local, fc00::/7
  if (bytes[0] == 0x20 && bytes[1] == 0x01 && bytes[2] == 0x0d && bytes[3] == 0xb8)
    return false;  // documentation
  // The global unicast range is the only one a public server lives in.
  return (bytes[0] & 0xe0) == 0x20;
}

}  // namespace orvantis
