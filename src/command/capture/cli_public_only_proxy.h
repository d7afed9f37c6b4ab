#pragma once

// A proxy on the loopback address through which the engine sends every
// request of the pages when the run keeps them off private networks: it
// resolves each host itself, refuses (403) any whose addresses are none of
// them public (IsPublicAddress), and connects to the public address it
// checked, so a name that resolves differently a moment later cannot slip
// through. Plain HTTP is forwarded one request per connection; HTTPS and
// other tunnels pass through CONNECT unread. It runs on a thread and main
// context of its own, so the capture's waits never hold it up.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "command/capture/cli_public_address.h"

namespace orvantis {

class PublicOnlyProxy {
 public:
  // Which addresses may be reached; the tests' own server is not public.
  using AddressRule = std::function<bool(GInetAddress*)>;

  // Listens on 127.0.0.1 at a free port. Throws Error when it cannot.
  explicit PublicOnlyProxy(AddressRule reachable = IsPublicAddress);
  // Stops listening and ends the connections still open.
  ~PublicOnlyProxy();
  PublicOnlyProxy(const PublicOnlyProxy&) = delete;
  PublicOnlyProxy& operator=(const PublicOnlyProxy&) = delete;

  // "http://127.0.0.1:PORT", for the engine's proxy settings.
  const std::string& address() const { return address_; }
  // Whether a request to `host` (as in an address: a name, or an IP
  // address, IPv6 in brackets or not) was refused so far.
  bool Refused(const std::string& host) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::string address_;
  std::thread thread_;
};

}  // namespace orvantis
