#pragma once

// The capture command's engine and view, on the display already chosen.

#include <gtkmm/window.h>

#include <csignal>
#include <memory>
#include <string>

#include "app/capture_report.h"
#include "app/cli_options.h"
#include "app/cli_plan.h"
#include "browser/webkit_engine.h"

namespace orvantis {

class ViewSession {
 public:
  // Needs the toolkit started. `stop_signal` turns non-zero when the run is
  // to stop; waits and captures end early then (CaptureCancelled).
  ViewSession(const CaptureOptions& options, const volatile std::sig_atomic_t& stop_signal);
  ~ViewSession();

  // Makes one picture: sizes the view as the window does for the width,
  // loads the page, lets it settle, captures it to the picture's file (or to
  // `output_path` when given, for standard output). Fills the report's
  // status, picture size and error; throws only CaptureCancelled.
  void Capture(const PlannedPicture& picture, const std::string& output_path,
               PictureReport& report);

 private:
  void SizeView(int width);
  void Load(const std::string& address);
  void Settle();
  void CheckStop() const;

  const CaptureOptions& options_;
  const volatile std::sig_atomic_t& stop_signal_;
  WebKitEngine engine_;
  Gtk::Window window_;
  bool load_started_ = false;
  bool load_finished_ = false;
  std::string load_failure_;
};

}  // namespace orvantis
