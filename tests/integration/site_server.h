#pragma once

// A web server on 127.0.0.1 (a free port) for the tests, on a thread of its
// own, so it answers while the test waits for a child process or runs the
// window. Serves the pages it is given; anything else is 404.

#include <glib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvantis::testing {

class SiteServer {
 public:
  SiteServer();
  ~SiteServer();
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  // Serves `html` at `path` ("/a.html") from now on.
  void AddPage(const std::string& path, const std::string& html);
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;
  // The User-Agent of the last request for `path`, or empty.
  std::string UserAgentOf(const std::string& path) const;
  // When each request for any page came, in g_get_monotonic_time's
  // microseconds, in order.
  std::vector<gint64> RequestTimes() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace orvantis::testing
