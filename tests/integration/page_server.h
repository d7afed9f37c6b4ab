#pragma once

#include <gio/gio.h>

#include <map>
#include <mutex>
#include <string>

namespace orvantis::testing {

// An HTTP server on 127.0.0.1 (a free port) serving pages that load parts
// of themselves over the network. Each answer may be held back for a while,
// as a slow site would, without holding up the main loop: every connection
// is answered on a worker thread.
class PageServer {
 public:
  PageServer();
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Serves `body` at `path` (starting with "/"), answered after `delay_ms`.
  void Add(const std::string& path, const std::string& content_type, const std::string& body,
           int delay_ms = 0);
  std::string Url(const std::string& path) const;
  // How many times `path` has been asked for.
  int Requests(const std::string& path);

 private:
  struct Resource {
    std::string content_type;
    std::string body;
    int delay_ms = 0;
  };
  static gboolean OnRun(GThreadedSocketService* service, GSocketConnection* connection,
                        GObject* source, gpointer self);
  void Answer(GSocketConnection* connection);

  GSocketService* service_ = nullptr;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, Resource> resources_;
  std::map<std::string, int> requests_;
};

}  // namespace orvantis::testing
