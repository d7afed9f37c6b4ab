#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "ui/main_window.h"

namespace orvantis::testing {

bool Exists(const std::string& path);
std::string FileUri(const std::string& path);

// Runs the main loop until `done` holds or `timeout_ms` passes; returns done().
bool RunUntil(const std::function<bool()>& done, int timeout_ms = 20000);
// Runs the main loop for about `ms` milliseconds.
void RunFor(int ms);

// A key press as the X server delivers it, through the toolkit's event path
// to `window`.
void PressKey(Gtk::Window& window, guint key, guint state = 0);

// Doubles the display's window scale while it lives (X11 only), as a
// doubled-resolution screen would.
class DoubledDisplay {
 public:
  DoubledDisplay();
  ~DoubledDisplay();
  DoubledDisplay(const DoubledDisplay&) = delete;
  DoubledDisplay& operator=(const DoubledDisplay&) = delete;
  bool active() const { return display_ != nullptr; }

 private:
  GdkDisplay* display_ = nullptr;
};

// Answers every message box shown while it lives with OK, keeping the texts.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  const std::vector<std::string>& texts() const { return texts_; }
  // The message types (Gtk::MESSAGE_INFO, Gtk::MESSAGE_ERROR) in order.
  const std::vector<int>& types() const { return types_; }
  const std::vector<std::string>& titles() const { return titles_; }

 private:
  std::vector<std::string> texts_;
  std::vector<int> types_;
  std::vector<std::string> titles_;
};

// Clicks the capture button and answers its save dialog with `path` (BMP
// unless it ends in .jpg); `when_answered` runs once the dialog has taken
// the answer. Returns once the click's handler has finished, with the texts
// of the message boxes it showed (each answered with OK).
std::vector<std::string> CaptureInto(TForm1& form, const std::string& path,
                                     const std::function<void()>& when_answered = nullptr);

// The main window over a configuration directory, started as the entry
// starts it, shown, with its first page loaded.
class RunningForm {
 public:
  explicit RunningForm(const std::string& config_directory, bool wait_for_load = true);
  ~RunningForm();
  TForm1& form() { return *form_; }
  TForm1* operator->() { return form_.get(); }
  // Waits until a main-frame load not yet waited for has finished.
  bool WaitForLoad(int timeout_ms = 20000);
  // Navigates and waits for the load to finish.
  bool Load(const std::string& address);
  int loads_finished() const { return *loads_; }

 private:
  std::unique_ptr<TForm1> form_;
  std::shared_ptr<int> loads_ = std::make_shared<int>(0);
  int consumed_ = 0;  // loads already waited for
};

}  // namespace orvantis::testing
