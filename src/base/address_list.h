#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orvantis {

// The remembered addresses, newest first, without size limit. Items are
// compared byte by byte, case distinguished, blanks included.
class AddressList {
 public:
  void Assign(std::vector<std::string> addresses);
  bool Contains(std::string_view address) const;
  // Puts `address` first unless an equal item is listed; true when added.
  bool AddFirstIfNew(const std::string& address);

  size_t size() const { return items_.size(); }
  const std::string& operator[](size_t index) const { return items_[index]; }
  std::vector<std::string> ToVector() const { return {items_.begin(), items_.end()}; }

 private:
  std::deque<std::string> items_;
  std::unordered_multiset<std::string> lookup_;
};

}  // namespace orvantis
