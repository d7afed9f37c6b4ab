/*
 * Listens on the loopback address and gives each connection the same prepared bytes, whatever it
 * asked for. The constructor binds the port, connects the handler and only then starts the
 * service; the handler runs on worker threads and reaches the response and the request count
 * through shared state. The destructor stops the service and closes the listener, and ClosedPort()
 * uses that to obtain a port nobody listens on.
 */
#include "integration/local_server.h"

#include <stdexcept>

namespace orvantis::testing {

LocalServer::LocalServer(std::string response, guint16 port)
    : state_(std::make_shared<State>()), service_(g_threaded_socket_service_new(4)) {
  state_->response = std::move(response);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* wanted = g_inet_socket_address_new(loopback, port);
  GSocketAddress* bound = nullptr;
  GError* error = nullptr;
  const bool ok =
      g_socket_listener_add_address(G_SOCKET_LISTENER(service_), wanted, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
  g_object_unref(wanted);
  g_object_unref(loopback);
  if (!ok) {
    const std::string reason = error->message;
    g_error_free(error);
    g_object_unref(service_);
    throw std::runtime_error("cannot listen: " + reason);
  }
  // With port 0 the system picks the port, so the number is read back from the bound address.
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);

  // Reads the request's head, then answers and closes.
  auto run = +[](GThreadedSocketService*, GSocketConnection* connection, GObject*,
                 gpointer data) -> gboolean {
    State& state = **static_cast<std::shared_ptr<State>*>(data);
    // A silent client gives up its worker after ten seconds.
    g_socket_set_timeout(g_socket_connection_get_socket(connection), 10);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string request;
    char buffer[4096];
    // The blank line may be split between two reads, so the whole text gathered so far is
    // searched.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const gssize got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      if (got <= 0) break;
      request.append(buffer, size_t(got));
    }
    // A connection opened ahead of need sends nothing: no request.
    if (request.find("\r\n\r\n") != std::string::npos) ++state.requests;
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, state.response.data(), state.response.size(), nullptr, nullptr,
                              nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  };
  // The handler owns its own shared_ptr, freed along with the closure.
  g_signal_connect_data(
      service_, "run", G_CALLBACK(run), new std::shared_ptr<State>(state_),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<State>*>(data); },
      GConnectFlags(0));
  g_socket_service_start(service_);
}

LocalServer::~LocalServer() {
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_object_unref(service_);
}

std::string LocalServer::Address(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// The number is copied out before the local server is destroyed.
guint16 ClosedPort() {
  LocalServer server("");
  return server.port();
}

}  // namespace orvantis::testing
