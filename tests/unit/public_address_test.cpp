// Which addresses count as public when pages are kept off private networks:
// every range a page could use to reach the machine, its network or a
// cloud's instance service must be refused, written in any form.
#include <gtest/gtest.h>

#include "command/capture/cli_public_address.h"

namespace orvantis {
namespace {

struct AddressCase {
  const char* address;
  bool is_public;
};

TEST(PublicAddress, RefusesEveryPrivateRangeInEveryForm) {
  const AddressCase cases[] = {
      {"93.184.216.34", true},
      {"8.8.8.8", true},
      {"2606:2800:220:1:248:1893:25c8:1946", true},
      {"127.0.0.1", false},
      {"127.255.0.9", false},
      {"0.0.0.0", false},
      {"10.1.2.3", false},
      {"172.16.0.1", false},
      {"172.31.255.255", false},
      {"172.32.0.1", true},
      {"192.168.1.1", false},
      {"169.254.169.254", false},  // a cloud's instance service
      {"100.64.0.1", false},
      {"100.128.0.1", true},
      {"224.0.0.1", false},
      {"255.255.255.255", false},
      {"198.18.0.1", false},
      {"::1", false},
      {"::", false},
      {"fe80::1", false},
      {"fd00::1", false},
      {"fc12::1", false},
      {"ff02::1", false},
      {"2001:db8::1", false},
      {"::ffff:127.0.0.1", false},
      {"::ffff:169.254.169.254", false},
      {"::ffff:8.8.8.8", true},
      {"64:ff9b::a00:1", false},  // 10.0.0.1, translated
  };
  for (const AddressCase& c : cases) {
    g_autoptr(GInetAddress) address = g_inet_address_new_from_string(c.address);
    ASSERT_NE(address, nullptr) << c.address;
    EXPECT_EQ(IsPublicAddress(address), c.is_public) << c.address;
  }
}

}  // namespace
}  // namespace orvantis
