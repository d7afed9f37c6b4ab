/*
 * Holds the addresses in order in a deque and again in a hash multiset, changed together so
 * Contains needs no scan.
 */
#include "base/address_list.h"

namespace orvantis {

void AddressList::Assign(std::vector<std::string> addresses) {
  items_.assign(std::make_move_iterator(addresses.begin()),
                std::make_move_iterator(addresses.end()));
  lookup_.clear();
  // Filled from items_, because the strings in addresses have been moved out.
  lookup_.insert(items_.begin(), items_.end());
}

bool AddressList::Contains(std::string_view address) const {
  return lookup_.find(std::string(address)) != lookup_.end();
}

bool AddressList::AddFirstIfNew(const std::string& address) {
  if (Contains(address)) return false;
  items_.push_front(address);
  lookup_.insert(address);
  return true;
}

}  // namespace orvantis
