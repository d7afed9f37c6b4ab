#pragma once

// A web server on 127.0.0.1 for one test, on a thread of its own, so it
// answers while the test waits for a child process, runs the window or
// holds an answer back. Serves what it is given; anything else is 404.

#include <glib.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvantis::testing {

class TestServer {
 public:
  struct Reply {
    std::string body = {};
    std::string content_type = "text/html; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers = {};
    int status = 200;
    // Held back this long, as a slow site would, without holding up the
    // other answers.
    int delay_ms = 0;
    // When `required_header` is set, only a request whose header of that
    // name holds `required_text` gets this reply; any other gets `refused`
    // (a 401 asking for a login, say), or a bare 403 when that is null.
    std::string required_header = {};
    std::string required_text = {};
    std::shared_ptr<const Reply> refused = {};
  };

  // `port` 0 takes any free port.
  explicit TestServer(guint16 port = 0);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Serves `reply` at `path` ("/x.html"; a query is not part of it).
  void Add(const std::string& path, Reply reply);
  // An HTML page.
  void AddPage(const std::string& path, const std::string& html);
  // A file the browser is told to save ("Content-Disposition: attachment").
  void AddAttachment(const std::string& path, const std::string& file_name,
                     const std::string& content);

  guint16 port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;
  // How often `path` was asked for.
  int Requests(const std::string& path) const;
  // The User-Agent of the last request for `path`, or empty.
  std::string UserAgentOf(const std::string& path) const;
  // The value of header `name` (in any case) in the last request for
  // `path`, or nullopt when it had none or none came.
  std::optional<std::string> HeaderOf(const std::string& path, const std::string& name) const;
  // When each request came, in g_get_monotonic_time's microseconds, in order.
  std::vector<gint64> RequestTimes() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
  guint16 port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
guint16 ClosedPort();

}  // namespace orvantis::testing
