/*
 * Runs a libsoup server on its own thread with its own GLib main context, and shares one `State`
 * between that thread and the test. The constructor starts the thread and blocks until it has
 * published its port or a listening failure. From then on the test stores replies and reads
 * request records under the state's mutex, while `Answer` records each handled request and picks
 * its reply under the same mutex. Delayed replies wait as timers on the server's context. The
 * destructor has the loop quit on its own thread, then joins it.
 */
#include "integration/test_server.h"

#include <libsoup/soup.h>

#include <condition_variable>
#include <stdexcept>

namespace orvantis::testing {

struct TestServer::State {
  // Guards the maps, the times and the start-up fields. `context` and `loop` are written once
  // before the constructor returns, so later reads go without the lock.
  mutable std::mutex mutex;
  std::condition_variable ready;
  std::map<std::string, Reply> replies;
  std::map<std::string, int> requests;
  std::map<std::string, std::string> user_agents;
  // The headers of the last request for each path, names in lower case.
  std::map<std::string, std::map<std::string, std::string>> headers;
  std::vector<gint64> request_times;
  // Held until the last of the server and its thread lets go, so that
  // ending the server never reaches a context its thread has freed.
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  int port = -1;  // 0 when listening failed
  std::string failure;

  ~State() {
    if (loop) g_main_loop_unref(loop);
    if (context) g_main_context_unref(context);
  }
};

namespace {

void Respond(SoupServerMessage* message, const TestServer::Reply& reply) {
  soup_server_message_set_status(message, guint(reply.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // Every request reaches the server, however often a page asks.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  for (const auto& [name, value] : reply.headers) {
    // Appending keeps repeated names, so a reply may carry two Set-Cookie headers.
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // Copied because `reply` belongs to the caller and may be gone before the body is written out.
  soup_server_message_set_response(message, reply.content_type.c_str(), SOUP_MEMORY_COPY,
                                   reply.body.data(), reply.body.size());
}

struct HeldAnswer {
  SoupServerMessage* message;
  TestServer::Reply reply;
};

void Answer(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* state = static_cast<TestServer::State*>(data);
  // A copy, so the lock can be dropped before sending and a later `Add` for the path cannot change
  // an answer under way.
  TestServer::Reply reply;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    // Counted before the lookup, so requests that end in 404 or a refusal count too.
    ++state->requests[path];
    state->request_times.push_back(g_get_monotonic_time());
    const char* agent = soup_message_headers_get_one(
        soup_server_message_get_request_headers(message), "User-Agent");
    state->user_agents[path] = agent ? agent : "";
    std::map<std::string, std::string>& received = state->headers[path];
    // Without this, headers sent only by an earlier request for the path would still show up.
    received.clear();
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      g_autofree gchar* lower = g_ascii_strdown(name, -1);
      // A name that comes twice keeps its last value.
      received[lower] = value;
    }
    auto found = state->replies.find(path);
    if (found != state->replies.end()) {
      reply = found->second;
      if (!reply.required_header.empty()) {
        const char* given = soup_message_headers_get_one(
            soup_server_message_get_request_headers(message), reply.required_header.c_str());
        // A substring match: required text "abc" accepts "Basic abc=". An empty required text
        // accepts any value, but the header must still be present.
        if (!given || std::string(given).find(reply.required_text) == std::string::npos) {
          TestServer::Reply refused;
          refused.status = SOUP_STATUS_FORBIDDEN;
          if (reply.refused) refused = *reply.refused;
          // The refusal replaces the whole reply, so its own `delay_ms` applies below; its own
          // `required_header` is not checked.
          reply = refused;
        }
      }
    } else {
      reply.status = SOUP_STATUS_NOT_FOUND;
      reply.body = "<!doctype html><title>missing</title><p>No such page.";
    }
  }
  if (reply.delay_ms <= 0) {
    Respond(message, reply);
    return;
  }
  // Held on this thread's loop, which goes on answering meanwhile.
  soup_server_message_pause(message);
  // The extra reference keeps the message alive until the timer's destroy callback below releases
  // it.
  auto* held = new HeldAnswer{SOUP_SERVER_MESSAGE(g_object_ref(message)), std::move(reply)};
  GSource* timer = g_timeout_source_new(guint(held->reply.delay_ms));
  g_source_set_callback(
      timer,
      [](gpointer held_answer) -> gboolean {
        auto* answer = static_cast<HeldAnswer*>(held_answer);
        // The response must be filled in before the unpause, which lets libsoup go on to send it.
        Respond(answer->message, answer->reply);
        soup_server_message_unpause(answer->message);
        return G_SOURCE_REMOVE;
      },
      held,
      [](gpointer held_answer) {
        // Also when the server ends first and the answer is never sent.
        auto* answer = static_cast<HeldAnswer*>(held_answer);
        g_object_unref(answer->message);
        delete answer;
      });
  g_source_attach(timer, state->context);
  // The context holds its own reference, so the timer lives on until it fires or the context is
  // destroyed.
  g_source_unref(timer);
}

}  // namespace

TestServer::TestServer(guint16 port) : state_(std::make_shared<State>()) {
  auto state = state_;
  thread_ = std::thread([state, port] {
    GMainContext* context = g_main_context_new();
    // Must come before the server is created and listens, since libsoup attaches its sources to
    // the thread's default context.
    g_main_context_push_thread_default(context);
    SoupServer* server = soup_server_new("server-header", "test", nullptr);
    // The null path makes `Answer` handle every path. The raw state pointer stays valid because
    // this thread's lambda owns a share of the state.
    soup_server_add_handler(server, nullptr, Answer, state.get(), nullptr);
    int bound = 0;
    GError* error = nullptr;
    if (soup_server_listen_local(server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server);
      // Asks for the port really bound, which differs from `port` when that is 0.
      if (uris) bound = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      // Hands this thread's only reference to the state, whose destructor releases it.
      state->context = context;
      state->loop = loop;
      state->port = bound;
      if (error) state->failure = error->message;
    }
    g_clear_error(&error);
    state->ready.notify_all();
    if (bound > 0) g_main_loop_run(loop);
    soup_server_disconnect(server);
    g_object_unref(server);
    // Answers still held back go with the context's sources, when the
    // state lets go of it.
    g_main_context_pop_thread_default(context);
  });
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The port starts at -1 and becomes 0 or more once published, so the wait also ends if the
  // thread got there first.
  state_->ready.wait(lock, [this] { return state_->port >= 0; });
  port_ = guint16(state_->port);
  if (port_ == 0) {
    const std::string failure = state_->failure;
    lock.unlock();
    // The destructor does not run when the constructor throws, and destroying a thread that is
    // still joinable would terminate the program.
    thread_.join();
    throw std::runtime_error("the test server cannot listen on 127.0.0.1: " + failure);
  }
}

TestServer::~TestServer() {
  // Queued on the server's context instead of quitting directly: a quit made before
  // `g_main_loop_run` starts would be lost, while a queued one waits for the loop.
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  thread_.join();
}

void TestServer::Add(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Replaces an earlier reply for the path; its request records stay.
  state_->replies[path] = std::move(reply);
}

void TestServer::AddPage(const std::string& path, const std::string& html) {
  Reply page;
  page.body = html;
  Add(path, std::move(page));
}

void TestServer::AddAttachment(const std::string& path, const std::string& file_name,
                               const std::string& content) {
  Reply attachment;
  attachment.body = content;
  attachment.content_type = "text/plain";
  attachment.headers = {{"Content-Disposition", "attachment; filename=\"" + file_name + "\""}};
  Add(path, std::move(attachment));
}

std::string TestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int TestServer::Requests(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto found = state_->requests.find(path);
  return found == state_->requests.end() ? 0 : found->second;
}

std::string TestServer::UserAgentOf(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto agent = state_->user_agents.find(path);
  return agent == state_->user_agents.end() ? "" : agent->second;
}

std::optional<std::string> TestServer::HeaderOf(const std::string& path,
                                                const std::string& name) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto request = state_->headers.find(path);
  if (request == state_->headers.end()) return std::nullopt;
  // Stored names are in lower case, so "User-Agent" is looked up as "user-agent".
  g_autofree gchar* lower = g_ascii_strdown(name.c_str(), -1);
  const auto header = request->second.find(lower);
  if (header == request->second.end()) return std::nullopt;
  return header->second;
}

std::vector<gint64> TestServer::RequestTimes() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->request_times;
}

guint16 ClosedPort() {
  TestServer server;
  // The port is read before `server` is destroyed, and the destructor joins the thread after it
  // disconnects, so listening has ended when the caller gets the number.
  return server.port();
}

}  // namespace orvantis::testing
