#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <string>

#include "capture/page_capture.h"

namespace orvantis {

// Where the window shows a capture: while it runs, a bar with the part done
// and a "取消" button; after a save, one line saying what was saved. Empty
// otherwise. It always takes the same room, so showing any of this moves no
// other control and leaves the browser area as it is.
class CaptureProgress : public Gtk::Stack {
 public:
  CaptureProgress();
  ~CaptureProgress() override { clear_later_.disconnect(); }

  // Shows the bar at 0 and the button; forgets an earlier cancel request.
  void Start();
  // Shows `done` of `planned` tiles drawn.
  void Update(int64_t done, int64_t planned);
  // Asks the running capture to stop at its next tile.
  void RequestCancel() { cancel_requested_ = true; }
  // Says what was saved: the file's name, the picture's size, the time taken.
  void ShowSaved(const std::string& path, int64_t width, int64_t height, double seconds);
  // Shows nothing.
  void Clear();

  // Progress and stop for the capture, tied to this display.
  CaptureControl Control();

  bool cancel_requested() const { return cancel_requested_; }
  double fraction() const { return bar_.get_fraction(); }
  bool running() const { return get_visible_child_name() == kRunning; }
  std::string saved_text() const;

  Gtk::Button& cancel_button() { return cancel_; }
  Gtk::ProgressBar& bar() { return bar_; }

 private:
  static constexpr const char* kRunning = "running";
  static constexpr const char* kSaved = "saved";
  static constexpr const char* kIdle = "idle";

  Gtk::Box idle_;
  Gtk::Box running_box_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ProgressBar bar_;
  Gtk::Button cancel_;
  Gtk::Label saved_;
  sigc::connection clear_later_;
  bool cancel_requested_ = false;
};

}  // namespace orvantis
