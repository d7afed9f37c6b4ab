/*
 * Answers HTTP requests from a table of stored replies keyed by path, and counts what was asked
 * for. The constructor starts listening and learns the port that Url puts in addresses; AddPage
 * and AddAttachment each fill in a Reply and hand it to Add, and Handle looks it up when a request
 * comes. No lock guards the two maps, so adding, counting and running the loop belong on one
 * thread.
 */
#include "integration/route_server.h"

#include <libsoup/soup.h>

#include <stdexcept>

namespace orvantis::testing {

RouteServer::RouteServer() : server_(soup_server_new("server-header", "test", nullptr)) {
  // The null path makes Handle answer for every path. It gets `this` as its data, so the object
  // must stay where it is while the server listens.
  soup_server_add_handler(server_, nullptr, reinterpret_cast<SoupServerCallback>(&Handle), this,
                          nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    // Copied first, because clearing the error frees its message.
    const std::string reason = error ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("cannot listen: " + reason);
  }
  // Port 0 let the system choose, so the real port is read back here. The list and its URIs are
  // the caller's to free.
  GSList* uris = soup_server_get_uris(server_);
  if (uris != nullptr) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

RouteServer::~RouteServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void RouteServer::Add(const std::string& path, Reply reply) { replies_[path] = std::move(reply); }

void RouteServer::AddPage(const std::string& path, const std::string& html) {
  Reply page;
  page.body = html;
  Add(path, std::move(page));
}

void RouteServer::AddAttachment(const std::string& path, const std::string& file_name,
                               const std::string& content) {
  Reply attachment;
  attachment.body = content;
  attachment.content_type = "text/plain";
  attachment.headers = {{"Content-Disposition", "attachment; filename=\"" + file_name + "\""}};
  Add(path, std::move(attachment));
}

std::string RouteServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int RouteServer::Requests(const std::string& path) const {
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

void RouteServer::Handle(SoupServer*, void* message_data, const char* path, void*, void* self) {
  auto* server = static_cast<RouteServer*>(self);
  auto* message = static_cast<SoupServerMessage*>(message_data);
  // Counted before the lookup, so paths that end in 404 count too.
  ++server->requests_[path];
  auto it = server->replies_.find(path);
  if (it == server->replies_.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    return;
  }
  const Reply& reply = it->second;
  soup_server_message_set_status(message, guint(reply.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : reply.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The body is copied because a later Add may replace the reply before it is sent.
  soup_server_message_set_response(message, reply.content_type.c_str(), SOUP_MEMORY_COPY,
                                   reply.body.data(), reply.body.size());
}

}  // namespace orvantis::testing
