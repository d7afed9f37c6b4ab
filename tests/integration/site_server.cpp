/*
 * Runs an HTTP server on a second thread and shares its pages and request records with the test
 * through one State. The constructor starts the thread and waits until it has published its loop
 * and port, or failed to listen. From then on Answer reads pages and records requests on the
 * server thread, while the public methods use the same maps from the caller's thread, both under
 * the mutex. The destructor stops the loop and joins.
 */
#include "integration/site_server.h"

#include <libsoup/soup.h>

#include <condition_variable>
#include <stdexcept>

namespace orvantis::testing {

// Owned jointly by the SiteServer and the thread's lambda, so the raw pointer given to Answer
// stays valid until the thread is done. The port starts at -1, meaning the thread has not tried to
// listen yet.
struct SiteServer::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::map<std::string, std::string> pages;
  std::map<std::string, std::string> user_agents;
  std::vector<gint64> request_times;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  int port = -1;  // 0 when listening failed
};

namespace {

void Answer(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* state = static_cast<SiteServer::State*>(data);
  std::lock_guard<std::mutex> lock(state->mutex);
  const char* agent =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), "User-Agent");
  // Recorded before the page lookup, so requests that get a 404 show up as well. A request without
  // the header is stored as empty, which UserAgentOf returns for an unrequested path too.
  state->user_agents[path] = agent ? agent : "";
  state->request_times.push_back(g_get_monotonic_time());
  auto page = state->pages.find(path);
  if (page == state->pages.end()) {
    static const char kMissing[] = "<!doctype html><title>missing</title><p>No such page.";
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kMissing,
                                     sizeof kMissing - 1);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // Copied, since AddPage may replace the string once the lock is released.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   page->second.data(), page->second.size());
}

}  // namespace

SiteServer::SiteServer() : state_(std::make_shared<State>()) {
  auto state = state_;
  thread_ = std::thread([state] {
    GMainContext* context = g_main_context_new();
    // Must come before listening: the server attaches its sources to the thread's default context,
    // and only this thread runs that one.
    g_main_context_push_thread_default(context);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, Answer, state.get(), nullptr);
    int port = 0;
    if (soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) {
      GSList* uris = soup_server_get_uris(server);
      if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->context = context;
      state->loop = loop;
      state->port = port;
    }
    state->ready.notify_all();
    // After a failed listen the loop is skipped, and the thread goes straight to releasing what it
    // made.
    if (port > 0) g_main_loop_run(loop);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  });
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Testing the port covers a notification sent before this wait began, as well as spurious
  // wake-ups.
  state_->ready.wait(lock, [this] { return state_->port >= 0; });
  port_ = state_->port;
  if (port_ == 0) {
    lock.unlock();
    // The destructor does not run when a constructor throws, and destroying a thread still
    // joinable would end the program.
    thread_.join();
    throw std::runtime_error("the test server cannot listen on 127.0.0.1");
  }
}

SiteServer::~SiteServer() {
  // The quit is queued on the server's context rather than called here. If the thread has
  // published its port but not yet entered the loop, a direct quit would be lost and the join
  // would hang.
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  thread_.join();
}

void SiteServer::AddPage(const std::string& path, const std::string& html) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->pages[path] = html;
}

std::string SiteServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string SiteServer::UserAgentOf(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto agent = state_->user_agents.find(path);
  return agent == state_->user_agents.end() ? "" : agent->second;
}

std::vector<gint64> SiteServer::RequestTimes() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->request_times;
}

}  // namespace orvantis::testing
