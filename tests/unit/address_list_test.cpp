/*
 * Checks the list's order, its exact matching of text, and that its lookup follows the entries
 * when a new list is assigned.
 */
#include "base/address_list.h"

#include <gtest/gtest.h>

namespace orvantis {
namespace {

TEST(AddressList, NewAddressesGoFirstAndListedOnesStayPut) {
  AddressList list;
  list.Assign({"http://a/", "", "http://b/", "http://a/"});  // stored files may repeat
  EXPECT_FALSE(list.AddFirstIfNew("http://b/"));
  EXPECT_TRUE(list.AddFirstIfNew("HTTP://B/"));    // case distinguished
  EXPECT_TRUE(list.AddFirstIfNew(" http://b/ "));  // blanks kept
  EXPECT_FALSE(list.AddFirstIfNew(""));
  // New entries stand last-added first, ahead of the four assigned ones, whose blank and repeat
  // are kept.
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{" http://b/ ", "HTTP://B/", "http://a/", "",
                                                       "http://b/", "http://a/"}));
}

TEST(AddressList, AssignReplacesTheLookupToo) {
  AddressList list;
  list.Assign({"x"});
  list.Assign({"y"});
  EXPECT_FALSE(list.Contains("x"));
  EXPECT_TRUE(list.Contains("y"));
  EXPECT_TRUE(list.AddFirstIfNew("x"));
}

}  // namespace
}  // namespace orvantis
