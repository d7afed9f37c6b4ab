// Closing while a capture runs, closing on SIGTERM and SIGINT, and the
// status bar's short notices.
#include <glib-unix.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>

#include <csignal>

#include "base/error.h"
#include "capture/page_capture.h"
#include "ui/main_window.h"

namespace orvantis {

namespace {

constexpr int kNoticeSeconds = 8;

// Dismisses every dialog running its own loop (the save dialog, a message
// box), so the handler that opened it returns and the program can end.
void DismissOpenDialogs() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (GTK_IS_DIALOG(window->gobj()) && window->get_visible()) {
      gtk_dialog_response(GTK_DIALOG(window->gobj()), GTK_RESPONSE_DELETE_EVENT);
    }
  }
}

}  // namespace

void TForm1::CloseOnTerminationSignals() {
  for (int signal_number : {SIGTERM, SIGINT}) {
    signal_sources_.push_back(g_unix_signal_add(
        signal_number,
        [](gpointer self) -> gboolean {
          auto* form = static_cast<TForm1*>(self);
          if (form->busy_) {
            // Stopped between two tiles; the close follows the capture.
            form->stop_requested_ = true;
            form->pending_close_ = PendingClose::kSignal;
          } else {
            form->CloseOnSignal();
          }
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

void TForm1::CloseOnSignal() {
  closed_ = true;
  DismissOpenDialogs();
  try {
    WriteState();
  } catch (const std::exception& error) {
    g_printerr("%s\n", error.what());
  }
  hide();
}

void TForm1::FinishPendingClose() {
  const PendingClose pending = pending_close_;
  pending_close_ = PendingClose::kNone;
  if (pending == PendingClose::kSignal) {
    CloseOnSignal();
  } else if (pending == PendingClose::kWindow && FormClose()) {
    hide();
  }
}

void TForm1::CheckCaptureStop() const {
  if (stop_requested_ || closed_) throw CaptureCancelled();
}

void TForm1::ShowPageNotice(const std::string& text) {
  const guint context = StatusBar1.get_context_id("page-notice");
  notice_timer_.disconnect();
  StatusBar1.remove_all_messages(context);
  StatusBar1.push(text, context);
  notice_timer_ = Glib::signal_timeout().connect_seconds(
      [this, context] {
        StatusBar1.remove_all_messages(context);
        return false;
      },
      kNoticeSeconds);
}

}  // namespace orvantis
