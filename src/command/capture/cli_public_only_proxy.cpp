/*
 * Runs a small HTTP proxy on loopback, in a thread of its own, that connects onward only to
 * addresses its rule accepts. Each accepted connection is a Connection object passed along a chain
 * of asynchronous steps: read the head, parse it, resolve the host, connect, forward the first
 * bytes, splice both ends. Whichever step ends the exchange deletes the object. The proxy's thread
 * owns the GLib objects and the connection count; the set of refused hosts is shared with callers
 * under a mutex. Construction waits until the port is known, and destruction waits until the
 * connections are gone.
 */
#include "command/capture/cli_public_only_proxy.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/glib_string.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// A request head larger than this is no browser's.
constexpr size_t kMaxHeadBytes = 64 * 1024;

// One spelling per host, so that recording and looking up agree: "[::1]" becomes "::1" and
// "Example.COM" becomes "example.com". Resolve also needs the brackets gone to recognise an IPv6
// literal.
std::string HostKey(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return TakeGlibString(g_ascii_strdown(host.c_str(), -1));
}

bool StartsWithName(const std::string& line, const char* name) {
  const size_t length = std::strlen(name);
  // The colon must follow the name directly, so "Connection" does not match "Connection-Id: 7".
  // The size test comes first because it guards the index.
  return line.size() > length && line[length] == ':' &&
         g_ascii_strncasecmp(line.c_str(), name, length) == 0;
}

// "host:port" of a CONNECT request, the host in brackets for IPv6.
bool SplitHostPort(const std::string& target, std::string& host, int& port) {
  size_t colon;
  if (!target.empty() && target.front() == '[') {
    const size_t close = target.find(']');
    // For "[::1]:443" the bracket closes at 4 and the colon must stand at 5, giving host "::1" and
    // digits "443". Without brackets the last colon divides the two.
    if (close == std::string::npos || close + 1 >= target.size() || target[close + 1] != ':')
      return false;
    host = target.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = target.substr(0, colon);
  }
  const std::string digits = target.substr(colon + 1);
  // At most five digits, so std::stoi cannot overflow; the range check after it still refuses 0
  // and, say, 70000. `host` may already be filled when this returns false.
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  port = std::stoi(digits);
  return port >= 1 && port <= 65535;
}

}  // namespace

using AddressRule = PublicOnlyProxy::AddressRule;

// Made by the constructor, then filled and released by the proxy's thread. Only `refused` is
// guarded by the mutex; the count needs no lock because every Connection is created and deleted on
// that thread.
struct PublicOnlyProxy::State {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GCancellable* cancellable = nullptr;
  GSocketService* service = nullptr;
  GSocketClient* client = nullptr;
  GResolver* resolver = nullptr;
  int open_connections = 0;  // on the proxy's thread only
  AddressRule reachable;

  mutable std::mutex mutex;
  std::set<std::string> refused;  // HostKey of each refused host
};

namespace {

using State = PublicOnlyProxy::State;

// One connection of the engine to the proxy, from its request head to the
// end of the exchange it carries. Lives on the proxy's thread; deletes
// itself when done.
struct Connection {
  State* state;  // outlives every connection: the thread waits for them
  GSocketConnection* downstream;
  GSocketConnection* upstream = nullptr;
  std::string head;
  char buffer[8192];
  bool tunnel = false;
  std::string host;
  int port = 0;
  std::string to_upstream;  // the request as forwarded, or the bytes after a CONNECT head
  std::string to_downstream;

  // Takes its own reference, since the one passed with the "incoming" signal is not kept for the
  // handler after it returns.
  Connection(State* s, GSocketConnection* connection)
      : state(s), downstream(G_SOCKET_CONNECTION(g_object_ref(connection))) {
    ++state->open_connections;
  }
  // Must run exactly once for each connection: the shutdown loop waits for the count to reach
  // zero, so a path that forgot the delete would hang the proxy's destructor.
  ~Connection() {
    g_io_stream_close(G_IO_STREAM(downstream), nullptr, nullptr);
    g_object_unref(downstream);
    if (upstream) g_object_unref(upstream);
    --state->open_connections;
  }
};

void ReadHead(Connection* c);
void Resolve(Connection* c);
void Connect(Connection* c, GInetAddress* address);
void Splice(Connection* c);

GInputStream* InputOf(GSocketConnection* connection) {
  return g_io_stream_get_input_stream(G_IO_STREAM(connection));
}
GOutputStream* OutputOf(GSocketConnection* connection) {
  return g_io_stream_get_output_stream(G_IO_STREAM(connection));
}

// Writes `data` (kept alive by `c`) to `out`, then runs `next`, or ends
// the connection when the write fails.
void WriteThen(Connection* c, GOutputStream* out, const std::string& bytes,
               void (*next)(Connection*)) {
  struct Step {
    Connection* c;
    void (*next)(Connection*);
  };
  // GLib does not copy the bytes, so callers pass strings stored in the Connection and leave them
  // unchanged until `next` runs. A local string would be gone before the write finished.
  g_output_stream_write_all_async(
      out, bytes.data(), bytes.size(), G_PRIORITY_DEFAULT, c->state->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        Step* step = static_cast<Step*>(data);
        Connection* connection = step->c;
        void (*then)(Connection*) = step->next;
        delete step;
        if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr)) {
          delete connection;
          return;
        }
        then(connection);
      },
      new Step{c, next});
}

void Close(Connection* c) { delete c; }

// Answers the engine with `status` and closes.
void Reply(Connection* c, const char* status) {
  // Kept in the Connection because the write goes on after this function returns. The zero length
  // tells the engine that no body follows.
  c->to_downstream =
      std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  WriteThen(c, OutputOf(c->downstream), c->to_downstream, Close);
}

// A host that could not be resolved or reached: 502, unless the proxy is
// stopping, when the connection just ends. Frees `error`.
void EndUnreached(Connection* c, GError* error) {
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  if (cancelled) {
    delete c;
  } else {
    Reply(c, "502 Bad Gateway");
  }
}

void Refuse(Connection* c) {
  {
    std::lock_guard<std::mutex> lock(c->state->mutex);
    c->state->refused.insert(HostKey(c->host));
  }
  Reply(c, "403 Forbidden");
}

// Reads the request head: "CONNECT host:port" opens a tunnel; a request
// for an absolute "http://" address is forwarded with the path alone and
// "Connection: close", so that each connection serves one host.
bool ParseHead(Connection* c, size_t head_end) {
  // `head_end` is where the blank line's "\r\n\r\n" begins, so four bytes on is whatever arrived
  // together with the head: the start of a request body, or of the tunnelled data.
  const std::string rest = c->head.substr(head_end + 4);
  std::vector<std::string> lines;
  for (size_t at = 0; at < head_end;) {
    size_t end = c->head.find("\r\n", at);
    if (end == std::string::npos || end > head_end) end = head_end;
    lines.push_back(c->head.substr(at, end - at));
    at = end + 2;
  }
  if (lines.empty()) return false;
  const std::string& request = lines[0];
  const size_t first = request.find(' ');
  // When there is no first space, npos + 1 wraps to 0 and this search finds nothing either; both
  // results are checked before use.
  const size_t second = request.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  const std::string method = request.substr(0, first);
  const std::string target = request.substr(first + 1, second - first - 1);
  const std::string version = request.substr(second + 1);
  if (method == "CONNECT") {
    c->tunnel = true;
    c->to_upstream = rest;
    return SplitHostPort(target, c->host, c->port);
  }
  // The encoded flag leaves percent escapes in the path and query as the engine wrote them. A
  // target without a scheme fails to parse, and one with a scheme other than http ends as false
  // below; both are answered with 400.
  GUri* uri = g_uri_parse(target.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return false;
  const bool http =
      g_strcmp0(g_uri_get_scheme(uri), "http") == 0 && g_uri_get_host(uri) && *g_uri_get_host(uri);
  if (http) {
    c->host = g_uri_get_host(uri);
    // GLib gives -1 when the address names no port, which becomes 80.
    c->port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 80;
    std::string path = g_uri_get_path(uri);
    if (path.empty()) path = "/";
    if (g_uri_get_query(uri)) path += std::string("?") + g_uri_get_query(uri);
    bool upgrade = false;
    std::string headers;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      // These are meant for the proxy or for this one connection, so they stop here; credentials
      // for a proxy must not reach the site.
      if (StartsWithName(line, "Proxy-Connection") || StartsWithName(line, "Proxy-Authorization") ||
          StartsWithName(line, "Keep-Alive"))
        continue;
      if (StartsWithName(line, "Connection")) {
        // A Connection line survives only when it asks for an upgrade, as a WebSocket handshake
        // does. Adding "close" to that request would contradict it, so `upgrade` also suppresses
        // the line added after the loop.
        if (TakeGlibString(g_ascii_strdown(line.c_str(), -1)).find("upgrade") == std::string::npos)
          continue;
        upgrade = true;
      }
      headers += line + "\r\n";
    }
    if (!upgrade) headers += "Connection: close\r\n";
    // `rest` follows the blank line, so a body that began in the same read keeps its place; what
    // the engine sends later passes through Splice.
    c->to_upstream = method + " " + path + " " + version + "\r\n" + headers + "\r\n" + rest;
  }
  g_uri_unref(uri);
  return http;
}

void ReadHead(Connection* c) {
  g_input_stream_read_async(
      InputOf(c->downstream), c->buffer, sizeof c->buffer, G_PRIORITY_DEFAULT,
      c->state->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        Connection* self = static_cast<Connection*>(data);
        const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
        // Zero is the engine closing early, negative an error or the cancelling at shutdown.
        // Nobody is left to answer in these cases, so the connection just ends.
        if (got <= 0) {
          delete self;
          return;
        }
        self->head.append(self->buffer, size_t(got));
        // Searches the whole head again, not only the new bytes, because the blank line may be
        // split between two reads.
        const size_t end = self->head.find("\r\n\r\n");
        if (end == std::string::npos) {
          // Applies only while the end is still missing: 65536 bytes without it are read further,
          // 65537 are refused. One read adds at most 8192 bytes, which bounds how far the head can
          // grow past the limit.
          if (self->head.size() > kMaxHeadBytes) {
            Reply(self, "431 Request Header Fields Too Large");
          } else {
            ReadHead(self);
          }
          return;
        }
        if (!ParseHead(self, end)) {
          Reply(self, "400 Bad Request");
          return;
        }
        Resolve(self);
      },
      c);
}

void Resolve(Connection* c) {
  // A literal address is judged without the resolver. The reference can be dropped after Connect
  // because the socket address made there holds its own.
  if (GInetAddress* literal = g_inet_address_new_from_string(HostKey(c->host).c_str())) {
    if (c->state->reachable(literal)) {
      Connect(c, literal);
    } else {
      Refuse(c);
    }
    g_object_unref(literal);
    return;
  }
  // The name is looked up once, and the very address that passed the rule goes to Connect.
  // Connecting by name instead would allow a second lookup with a different answer, which the rule
  // had not seen.
  g_resolver_lookup_by_name_async(
      c->state->resolver, c->host.c_str(), c->state->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        Connection* self = static_cast<Connection*>(data);
        GError* error = nullptr;
        GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, &error);
        if (!addresses) {
          EndUnreached(self, error);
          return;
        }
        // The first public one: a name that also has private addresses is
        // still reached only where it is public.
        GInetAddress* chosen = nullptr;
        // Only the first accepted address is tried: if connecting to it fails, the engine gets 502
        // even when the list holds others. If none is accepted, the host is recorded as refused.
        for (GList* at = addresses; at && !chosen; at = at->next) {
          if (self->state->reachable(G_INET_ADDRESS(at->data))) chosen = G_INET_ADDRESS(at->data);
        }
        if (chosen) {
          Connect(self, chosen);
        } else {
          Refuse(self);
        }
        g_resolver_free_addresses(addresses);
      },
      c);
}

// Sends what goes ahead of the exchange (the forwarded request, or what
// followed a CONNECT), then joins the two ends.
void Forward(Connection* c) {
  // Empty only for a CONNECT whose head came alone; a forwarded request has at least its request
  // line.
  if (c->to_upstream.empty()) {
    Splice(c);
  } else {
    WriteThen(c, OutputOf(c->upstream), c->to_upstream, Splice);
  }
}

void Connect(Connection* c, GInetAddress* address) {
  GSocketAddress* target = g_inet_socket_address_new(address, guint16(c->port));
  g_socket_client_connect_async(
      c->state->client, G_SOCKET_CONNECTABLE(target), c->state->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        Connection* self = static_cast<Connection*>(data);
        GError* error = nullptr;
        self->upstream = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, &error);
        if (!self->upstream) {
          EndUnreached(self, error);
          return;
        }
        // The tunnel is confirmed only once the far end is connected, so a failure can still be
        // told as 502. The confirmation must go out before any tunnelled byte, or the engine would
        // read those bytes as the proxy's answer.
        if (self->tunnel) {
          self->to_downstream = "HTTP/1.1 200 Connection established\r\n\r\n";
          WriteThen(self, OutputOf(self->downstream), self->to_downstream, Forward);
        } else {
          Forward(self);
        }
      },
      c);
  g_object_unref(target);
}

void Splice(Connection* c) {
  // Either end closing closes the other: a server done with its answer
  // ends the exchange, whatever the engine keeps open.
  g_io_stream_splice_async(
      G_IO_STREAM(c->downstream), G_IO_STREAM(c->upstream),
      GIOStreamSpliceFlags(G_IO_STREAM_SPLICE_CLOSE_STREAM1 | G_IO_STREAM_SPLICE_CLOSE_STREAM2),
      G_PRIORITY_DEFAULT, c->state->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // The result does not matter: finished, failed or cancelled, the exchange is over.
        g_io_stream_splice_finish(result, nullptr);
        delete static_cast<Connection*>(data);
      },
      c);
}

gboolean OnIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  ReadHead(new Connection(static_cast<State*>(data), connection));
  return TRUE;
}

}  // namespace

PublicOnlyProxy::PublicOnlyProxy(AddressRule reachable) : state_(std::make_shared<State>()) {
  state_->reachable = std::move(reachable);
  std::promise<std::string> listening;
  std::future<std::string> address = listening.get_future();
  State* state = state_.get();
  thread_ = std::thread([state, &listening] {
    state->context = g_main_context_new();
    // Callbacks of the asynchronous calls started on this thread run in its default context, which
    // keeps every Connection on one thread. Pushing also makes the thread the context's owner, so
    // the quit sent by the destructor is queued here even if the loop has not started yet.
    g_main_context_push_thread_default(state->context);
    state->loop = g_main_loop_new(state->context, FALSE);
    state->cancellable = g_cancellable_new();
    state->client = g_socket_client_new();
    state->resolver = g_resolver_get_default();
    state->service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free one, which is read back from `bound`.
    GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    GError* error = nullptr;
    const bool ok = g_socket_listener_add_address(G_SOCKET_LISTENER(state->service), any_port,
                                                  G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                                  nullptr, &bound, &error);
    g_object_unref(any_port);
    g_object_unref(loopback);
    if (!ok) {
      // An empty address tells the waiting constructor that listening failed. The loop is then
      // never run, and the thread goes straight through the same cleanup.
      listening.set_value("");
      g_clear_error(&error);
    } else {
      const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
      g_object_unref(bound);
      g_signal_connect(state->service, "incoming", G_CALLBACK(OnIncoming), state);
      g_socket_service_start(state->service);
      // Releases the constructor, so the handler and the service must be ready before it. A
      // connection made before the loop runs waits in the socket's queue.
      listening.set_value("http://127.0.0.1:" + std::to_string(port));
      g_main_loop_run(state->loop);
    }
    // Stopping: the cancelled exchanges end on their next step.
    g_socket_service_stop(state->service);
    g_socket_listener_close(G_SOCKET_LISTENER(state->service));
    // Comes after the listener is closed, so that no new connection raises the count. Each pending
    // step fails, and its callback deletes its Connection; the context is turned by hand because
    // the main loop has already quit. The objects below are released only then, as those callbacks
    // still use them.
    g_cancellable_cancel(state->cancellable);
    while (state->open_connections > 0) g_main_context_iteration(state->context, TRUE);
    g_object_unref(state->service);
    g_object_unref(state->resolver);
    g_object_unref(state->client);
    g_object_unref(state->cancellable);
    g_main_loop_unref(state->loop);
    g_main_context_pop_thread_default(state->context);
    g_main_context_unref(state->context);
  });
  address_ = address.get();
  if (address_.empty()) {
    // The destructor does not run for an object whose constructor throws, and destroying a
    // std::thread that was not joined ends the program.
    thread_.join();
    throw Error(texts::kCliProxyFailed);
  }
}

PublicOnlyProxy::~PublicOnlyProxy() {
  // Quits the loop from its own thread, then the join waits for the open connections to end. The
  // State must outlive the thread, which holds only a plain pointer to it.
  g_main_context_invoke(
      state_->context,
      [](gpointer data) {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  thread_.join();
}

// May be called while the proxy's thread is adding a host, hence the lock. Hosts are not removed,
// so one refusal counts for the proxy's whole life.
bool PublicOnlyProxy::Refused(const std::string& host) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->refused.count(HostKey(host)) > 0;
}

}  // namespace orvantis
