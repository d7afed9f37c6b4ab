/*
 * Drives a GTK form from a test by iterating the default main context on the calling thread.
 * RunUntil is the base of the waiting: RunFor and RunningForm's load waits go through it, so
 * events are dispatched while a test waits. Dialogs are answered through the global hooks
 * g_message_box_shown and g_save_dialog_shown, which are set for a limited scope and then cleared.
 * Because the hooks are single globals, two users of the same hook must not overlap.
 */
#include "integration/gui_harness.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

#include <filesystem>

#include "base/file_checks.h"
#include "base/glib_string.h"
#include "ui/message_box.h"
#include "ui/save_dialog.h"

// From GDK's X11 backend; declared here because its header brings in Xlib's
// macros, which clash with the C++ wrappers.
extern "C" void gdk_x11_display_set_window_scale(GdkDisplay* display, gint scale);

namespace orvantis::testing {

DoubledDisplay::DoubledDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  // The setter belongs to the X11 backend, so the type name is checked first; on another backend
  // the scale is left alone.
  if (display && std::string(G_OBJECT_TYPE_NAME(display)) == "GdkX11Display") {
    display_ = display;
    gdk_x11_display_set_window_scale(display_, 2);
  }
}

DoubledDisplay::~DoubledDisplay() {
  if (display_) gdk_x11_display_set_window_scale(display_, 1);
}

bool Exists(const std::string& path) { return PathExists(path); }

std::string FileUri(const std::string& path) {
  return TakeGlibString(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  // The monotonic clock counts microseconds, so 200 ms adds 200000. The condition is tested before
  // the deadline, so one that already holds succeeds even with a timeout of 0.
  const gint64 deadline = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // Never block for long, so the deadline is honoured.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

void RunFor(int ms) {
  const gint64 deadline = g_get_monotonic_time() + gint64(ms) * 1000;
  // The extra second keeps RunUntil's own timeout behind this deadline, so the lambda normally
  // ends the wait.
  RunUntil([deadline] { return g_get_monotonic_time() > deadline; }, ms + 1000);
}

void PressKey(Gtk::Window& window, guint key, guint state) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference on the window, so the event needs one of its own. The window
  // must already be realized.
  event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = key;
  event->key.state = state;
  GdkDisplay* display = gdk_window_get_display(event->key.window);
  GdkKeymapKey* entries = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), key, &entries,
                                        &count)) {
    event->key.hardware_keycode = guint16(entries[0].keycode);
    g_free(entries);
  }
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  // Dispatches directly instead of queueing, so the key handlers have run by the time this
  // returns.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

MessageBoxRecorder::MessageBoxRecorder() {
  g_message_box_shown = [this](Gtk::MessageDialog& dialog, const std::string& text) {
    texts_.push_back(text);
    types_.push_back(int(dialog.property_message_type().get_value()));
    titles_.push_back(dialog.get_title().raw());
    // Answers from an idle callback, after the hook has returned; the dialog must still exist
    // then.
    Glib::signal_idle().connect_once([&dialog] { dialog.response(Gtk::RESPONSE_OK); });
  };
}

MessageBoxRecorder::~MessageBoxRecorder() { g_message_box_shown = nullptr; }

std::vector<std::string> CaptureInto(TForm1& form, const std::string& path,
                                     const std::function<void()>& when_answered) {
  MessageBoxRecorder boxes;
  // The callbacks hold references to this function's arguments, so the dialog must be answered
  // before CaptureInto returns.
  g_save_dialog_shown = [&path, &when_answered](Gtk::FileChooserDialog& dialog) {
    if (when_answered) dialog.signal_response().connect([&when_answered](int) { when_answered(); });
    Glib::signal_idle().connect_once([&dialog, &path] {
      const std::filesystem::path chosen(path);
      dialog.set_current_folder(chosen.parent_path().string());
      dialog.set_current_name(chosen.filename().string());
      // The match is case-sensitive: "a.jpg" takes filter 1, while "a.JPG" and "a.png" take filter
      // 0.
      dialog.set_filter(dialog.list_filters().at(chosen.extension() == ".jpg" ? 1 : 0));
      dialog.response(Gtk::RESPONSE_ACCEPT);
      // The chooser may set the answer aside while it reads the folder;
      // answer again until it closes.
      Glib::signal_timeout().connect(sigc::track_obj(
                                         [&dialog] {
                                           dialog.response(Gtk::RESPONSE_ACCEPT);
                                           // Returning true repeats the timer; track_obj
                                           // disconnects it when the dialog is destroyed.
                                           return true;
                                         },
                                         dialog),
                                     250);
    });
  };
  g_signal_emit_by_name(form.BtnToPic.gobj(), "clicked");
  g_save_dialog_shown = nullptr;
  return boxes.texts();
}

RunningForm::RunningForm(const std::string& config_directory, bool wait_for_load)
    : form_(std::make_unique<TForm1>(config_directory)) {
  // The callback holds its own copy of the pointer rather than this. It is installed before
  // FormCreate so that a load finishing during creation is counted.
  auto loads = loads_;
  form_->engine().on_load_finished = [loads] { ++*loads; };
  form_->FormCreate();
  form_->show();
  if (wait_for_load) WaitForLoad();
  // Let the window take its final size.
  RunFor(200);
}

RunningForm::~RunningForm() {
  form_->engine().on_load_finished = nullptr;
  form_->hide();
  form_.reset();
  RunFor(50);
}

bool RunningForm::WaitForLoad(int timeout_ms) {
  // Counts loads not yet waited for, so one that finished early still counts.
  const bool ok = RunUntil([&] { return *loads_ > consumed_; }, timeout_ms);
  // Consumes every load so far, even after a timeout: with 3 finished and 1 consumed, one wait
  // succeeds and the next needs a fourth.
  consumed_ = *loads_;
  return ok;
}

bool RunningForm::Load(const std::string& address) {
  // Discards loads that finished earlier, which would otherwise satisfy the wait at once.
  consumed_ = *loads_;
  form_->engine().Navigate(address);
  return WaitForLoad();
}

}  // namespace orvantis::testing
