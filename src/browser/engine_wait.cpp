/*
 * Makes an asynchronous GIO request look like a blocking call. The request takes a cancellable and
 * a counted reference to shared state; its callback stores the result there, while Wait runs the
 * main context until the reply, the timer or the abort check ends the loop.
 */
#include "browser/engine_wait.h"

#include "base/error.h"
#include "base/texts.h"

namespace orvantis {

struct PendingReply::State {
  GCancellable* cancellable = g_cancellable_new();
  GAsyncResult* result = nullptr;
  bool done = false;
  bool timed_out = false;

  ~State() {
    if (result) g_object_unref(result);
    g_object_unref(cancellable);
  }
};

PendingReply::PendingReply() : state_(std::make_shared<State>()) {}

PendingReply::~PendingReply() {
  if (!state_->done) g_cancellable_cancel(state_->cancellable);
}

GCancellable* PendingReply::cancellable() const { return state_->cancellable; }

gpointer PendingReply::callback_data() { return new std::shared_ptr<State>(state_); }

void PendingReply::OnReady(GObject*, GAsyncResult* result, gpointer data) {
  auto* holder = static_cast<std::shared_ptr<State>*>(data);
  (*holder)->result = G_ASYNC_RESULT(g_object_ref(result));
  (*holder)->done = true;
  delete holder;
}

GAsyncResult* PendingReply::Wait(int timeout_ms, const std::function<bool()>& aborted) {
  // The timer only wakes the loop; it holds the state so it may fire late.
  auto* timer_state = new std::shared_ptr<State>(state_);
  guint timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(timeout_ms),
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<State>*>(data))->timed_out = true;
        return G_SOURCE_REMOVE;
      },
      timer_state, [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });

  // Each iteration blocks until some source is ready, so an abort is noticed only after an event
  // has woken the loop.
  while (!state_->done && !state_->timed_out && !(aborted && aborted())) {
    g_main_context_iteration(nullptr, TRUE);
  }
  // A timer that fired has removed itself, and GLib complains about removing an id that is gone.
  if (!state_->timed_out) g_source_remove(timer);

  // A reply that came in the same iteration as the time-out still counts.
  if (!state_->done) {
    g_cancellable_cancel(state_->cancellable);
    if (aborted && aborted()) throw Error(texts::kWebProcessEndedDuringWait);
    throw Error(texts::kEngineTimedOut);
  }
  return state_->result;
}

}  // namespace orvantis
