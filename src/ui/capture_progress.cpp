/*
 * Switches a stack between an empty box, a progress bar with a cancel button, and a line about the
 * saved file. Start opens a run, the callbacks from Control feed the bar and carry a cancel
 * request to the capture, and ShowSaved or Clear ends it. The button only sets a flag; the capture
 * stops when it next calls check_stop.
 */
#include "ui/capture_progress.h"

#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>

#include "base/glib_string.h"
#include "base/text_format.h"
#include "base/texts.h"

namespace orvantis {

namespace {

constexpr int kBarWidth = 160;
// The saved line stays this long, then the place is empty again.
constexpr unsigned kSavedShownSeconds = 20;

std::string BaseName(const std::string& path) {
  return TakeGlibString(g_path_get_basename(path.c_str()));
}

}  // namespace

CaptureProgress::CaptureProgress() {
  // Each page gets the size of the largest, so switching pages does not change the layout.
  set_homogeneous(true);
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  bar_.set_size_request(kBarWidth, -1);
  bar_.set_valign(Gtk::ALIGN_CENTER);
  bar_.set_show_text(true);
  bar_.get_accessible()->set_name(texts::kCaptureProgressName);
  cancel_.set_label(texts::kCancelButton);
  cancel_.set_tooltip_text(texts::kCancelCaptureTooltip);
  cancel_.signal_clicked().connect([this] { RequestCancel(); });
  running_box_.set_spacing(6);
  running_box_.pack_start(bar_, Gtk::PACK_SHRINK);
  running_box_.pack_start(cancel_, Gtk::PACK_SHRINK);
  // A long file name is shortened in the middle, so the line asks for no
  // more room than the bar.
  saved_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  saved_.set_width_chars(1);
  saved_.set_max_width_chars(60);
  saved_.set_xalign(0);
  add(idle_, kIdle);
  add(running_box_, kRunning);
  add(saved_, kSaved);
  // GtkStack can only switch to a child that is itself visible, so the children are shown first.
  show_all_children();
  set_visible_child(kIdle);
}

void CaptureProgress::Start() {
  // A timer left from an earlier save would otherwise hide the bar in the middle of this run.
  clear_later_.disconnect();
  cancel_requested_ = false;
  bar_.set_fraction(0);
  set_visible_child(kRunning);
}

void CaptureProgress::Update(int64_t done, int64_t planned) {
  // A plan of zero leaves the bar alone and avoids dividing by zero; 3 of 12 gives 0.25, and going
  // past the plan stays at 1.
  if (planned > 0) bar_.set_fraction(std::min(1.0, double(done) / double(planned)));
}

void CaptureProgress::ShowSaved(const std::string& path, int64_t width, int64_t height,
                                double seconds) {
  g_autofree gchar* time = g_strdup_printf("%.1f", seconds);
  saved_.set_text(FormatText(texts::kSaved, {{"file", BaseName(path)},
                                             {"width", std::to_string(width)},
                                             {"height", std::to_string(height)},
                                             {"seconds", time}}));
  saved_.set_tooltip_text(path);
  set_visible_child(kSaved);
  // A second save within the delay starts it afresh, so the first timer cannot cut the new line
  // short.
  clear_later_.disconnect();
  clear_later_ = Glib::signal_timeout().connect_seconds(
      [this] {
        set_visible_child(kIdle);
        // False makes the timeout fire once only.
        return false;
      },
      kSavedShownSeconds);
}

void CaptureProgress::Clear() {
  clear_later_.disconnect();
  set_visible_child(kIdle);
}

// The callbacks hold this object's address, so it must outlive the returned control.
CaptureControl CaptureProgress::Control() {
  CaptureControl control;
  control.on_progress = [this](int64_t done, int64_t planned) { Update(done, planned); };
  control.check_stop = [this] {
    // The exception unwinds the capture; TForm1::BtnToPicClick catches it and reports nothing.
    if (cancel_requested_) throw CaptureCancelled();
  };
  return control;
}

std::string CaptureProgress::saved_text() const {
  return running() || get_visible_child_name() != kSaved ? "" : saved_.get_text().raw();
}

}  // namespace orvantis
