#pragma once

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <string>

namespace orvantis::testing {

// A web server on 127.0.0.1 for one test, served on worker threads (so a
// connection that never sends blocks nothing): it answers every request
// with the same response (status line, headers and body, as sent). Closed
// when it goes out of scope, after which its port refuses connections.
class LocalServer {
 public:
  // `port` 0 takes any free port.
  explicit LocalServer(std::string response, guint16 port = 0);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  guint16 port() const { return port_; }
  std::string Address(const std::string& path = "/") const;
  int requests() const { return state_->requests; }

 private:
  // Shared with the worker threads, which may outlive the server object.
  struct State {
    std::string response;
    std::atomic<int> requests = 0;
  };

  std::shared_ptr<State> state_;
  GSocketService* service_ = nullptr;
  guint16 port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
guint16 ClosedPort();

}  // namespace orvantis::testing
