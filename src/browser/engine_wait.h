#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

namespace orvantis {

// One asynchronous engine request answered through a GAsyncReadyCallback,
// waited for inside the current handler by running the main context.
//
// The waiting state lives on the heap and is shared with the callback, and
// the request carries a GCancellable: when the wait gives up (time-out or a
// dead web process) the request is cancelled and a late callback only writes
// into the shared state, never into the waiter's stack frame.
class PendingReply {
 public:
  PendingReply();
  ~PendingReply();
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  GCancellable* cancellable() const;
  // Pass these two as the request's callback and user data, exactly once.
  static void OnReady(GObject* source, GAsyncResult* result, gpointer data);
  gpointer callback_data();

  // Runs the default main context until the reply arrives. Returns the
  // result (owned by this object) or throws Error when `timeout_ms` passes
  // first or `aborted` turns true (checked after every iteration).
  GAsyncResult* Wait(int timeout_ms, const std::function<bool()>& aborted);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orvantis
