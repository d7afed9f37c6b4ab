#pragma once

// A web server on 127.0.0.1 inside the test, for pages that must come over
// HTTP (attachments, frames, redirects). It answers on the main loop, which
// the tests and the program run while they wait.

#include <map>
#include <string>
#include <utility>
#include <vector>

typedef struct _SoupServer SoupServer;

namespace orvantis::testing {

class RouteServer {
 public:
  struct Reply {
    std::string body;
    std::string content_type = "text/html; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    int status = 200;
  };

  RouteServer();
  ~RouteServer();
  RouteServer(const RouteServer&) = delete;
  RouteServer& operator=(const RouteServer&) = delete;

  // Serves `reply` at `path` ("/x.html"); anything else is 404.
  void Add(const std::string& path, Reply reply);
  // An HTML page.
  void AddPage(const std::string& path, const std::string& html);
  // A file the browser is told to save ("Content-Disposition: attachment").
  void AddAttachment(const std::string& path, const std::string& file_name,
                     const std::string& content);

  std::string Url(const std::string& path) const;
  // How often `path` was asked for.
  int Requests(const std::string& path) const;

 private:
  static void Handle(SoupServer* server, void* message, const char* path, void* query, void* self);

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> requests_;
};

}  // namespace orvantis::testing
