/*
 * Serves HTTP answers on a free loopback port from a table that tests fill in by path. The
 * constructor binds and starts a threaded GLib service; each connection comes to OnRun on a worker
 * thread, and Answer reads the request head, looks the path up, waits if told to, writes one
 * answer and closes. The table and the request counts are shared between the workers and the
 * calling thread, so they are touched only while holding mutex_.
 */
#include "integration/page_server.h"

#include <stdexcept>

namespace orvantis::testing {

PageServer::PageServer() {
  // Up to 32 connections are answered at once, so one held back by its delay leaves room for
  // others.
  service_ = g_threaded_socket_service_new(32);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* wanted = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  GError* error = nullptr;
  // Port 0 lets the system pick a free port; `bound` tells which one it was.
  const bool added =
      g_socket_listener_add_address(G_SOCKET_LISTENER(service_), wanted, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
  g_object_unref(wanted);
  g_object_unref(loopback);
  if (!added) {
    const std::string reason = error ? error->message : "?";
    g_clear_error(&error);
    throw std::runtime_error("cannot listen on 127.0.0.1: " + reason);
  }
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  // Connected before the service starts, so no connection arrives without its handler.
  g_signal_connect(service_, "run", G_CALLBACK(&PageServer::OnRun), this);
  g_socket_service_start(service_);
}

PageServer::~PageServer() {
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_signal_handlers_disconnect_by_data(service_, this);
  g_object_unref(service_);
}

void PageServer::Add(const std::string& path, const std::string& content_type,
                      const std::string& body, int delay_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  resources_[path] = {content_type, body, delay_ms};
}

std::string PageServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int PageServer::Requests(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_[path];
}

gboolean PageServer::OnRun(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                            gpointer self) {
  static_cast<PageServer*>(self)->Answer(connection);
  return TRUE;
}

void PageServer::Answer(GSocketConnection* connection) {
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  std::string request;
  char buffer[1024];
  // The head may come in several pieces, so reading goes on to its blank line, or to about 64 KiB.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const gssize got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
    if (got <= 0) return;
    request.append(buffer, size_t(got));
  }
  // "GET /path HTTP/1.1"
  const size_t start = request.find(' ') + 1;
  // For "GET /a.png?x=1 HTTP/1.1" start is 4 and the path "/a.png?x=1", cut to "/a.png" below.
  std::string path = request.substr(start, request.find(' ', start) - start);
  path = path.substr(0, path.find('?'));

  Resource resource;
  bool found = false;
  {
    // The resource is copied and the lock released before the delay, which would otherwise hold up
    // every other request. Counting here, unknown paths included, lets a test see a request that
    // is still waiting.
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[path];
    auto it = resources_.find(path);
    if (it != resources_.end()) {
      resource = it->second;
      found = true;
    }
  }
  if (resource.delay_ms > 0) g_usleep(gulong(resource.delay_ms) * 1000);
  const std::string status = found ? "200 OK" : "404 Not Found";
  // An unknown path gets an empty body. no-store makes repeated loads come back here, where they
  // are counted.
  const std::string answer =
      "HTTP/1.1 " + status + "\r\nContent-Type: " + (found ? resource.content_type : "text/plain") +
      "\r\nContent-Length: " + std::to_string(resource.body.size()) +
      "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + resource.body;
  g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
}

}  // namespace orvantis::testing
