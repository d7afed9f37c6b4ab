#pragma once

// The capture command's engines and views, on the display already chosen.

#include <glib.h>
#include <gtkmm/window.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "browser/webkit_engine.h"
#include "command/capture/capture_report.h"
#include "command/capture/cli_options.h"
#include "command/capture/cli_plan.h"
#include "command/capture/cli_public_only_proxy.h"

namespace orvantis {

// One engine in a window of its own on the display, and the load it was
// last given.
class PageView {
 public:
  // Needs the toolkit started. The window's top edge is `top` pixels down
  // the display, so views one above the other never cover each other (a
  // covered view would count as hidden to its page). `proxy`, when given,
  // is the one the pages' requests go through.
  PageView(const CaptureOptions& options, int top, const PublicOnlyProxy* proxy);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  WebKitEngine& engine() { return engine_; }

  // Sizes the view as the window does for the simulated `width`; waits
  // until it has that size (Error when it does not in time).
  void SizeFor(int width, const std::function<void()>& check_stop);
  // Starts loading `address` and returns at once.
  void StartLoad(const std::string& address);
  // Waits for the load StartLoad began, at most the run's timeout from its
  // start; throws Error with the window's words when it failed or timed out.
  void FinishLoad(const std::function<void()>& check_stop);
  // Whether this view is sized for `width` and was given `address` last,
  // and still has the web process that loads or shows it.
  bool Holds(const std::string& address, int width) const {
    return holds_ && !web_process_ended_ && address == address_ && width == width_;
  }
  // Makes Holds false until the next StartLoad: the load is taken.
  void Forget() { holds_ = false; }
  // Whether the view's web process ended since the last StartLoad.
  bool WebProcessEnded() const { return web_process_ended_; }
  // Whether the page stopped answering (its load or a request to it timed
  // out, or its web process ended): the view is of no further use.
  bool Stuck() const { return load_timed_out_ || web_process_ended_ || engine_.StoppedAnswering(); }
  // When the engine started the load StartLoad asked for (the monotonic
  // clock, in microseconds); 0 when it has not.
  gint64 load_started_at() const { return load_engine_started_at_; }

 private:
  const CaptureOptions& options_;
  const PublicOnlyProxy* proxy_;
  WebKitEngine engine_;
  Gtk::Window window_;
  std::string address_;
  int width_ = 0;
  bool holds_ = false;
  gint64 load_started_at_ = 0;
  gint64 load_engine_started_at_ = 0;
  bool load_started_ = false;
  bool load_finished_ = false;
  bool load_timed_out_ = false;
  // The web process ended since the last StartLoad.
  bool web_process_ended_ = false;
  std::string load_failure_;
};

// A run's views: the one whose picture is being made, and the one where the
// next picture's page loads meanwhile.
class ViewSession {
 public:
  // Needs the toolkit started. `stop_signal` turns non-zero when the run is
  // to stop; waits and captures end early then (CaptureCancelled).
  // `proxy`, when given, is the one the pages' requests go through.
  ViewSession(const CaptureOptions& options, const volatile std::sig_atomic_t& stop_signal,
              const PublicOnlyProxy* proxy = nullptr);

  // How far down the display the second view's window sits; the display
  // must reach this plus the view's height (in device pixels, times the
  // scale).
  static int SecondViewTop(const CaptureOptions& options) { return options.height; }

  // Makes one picture: sizes the view as the window does for the width,
  // loads the page, lets it settle, captures it to the picture's file (or to
  // `output_path` when given, for standard output). Once this page is
  // loading, `next` (when given) starts loading in the other view, so its
  // load overlaps this one's end and this capture (the run's first picture
  // starts both web processes together). Fills the report's status,
  // picture size and error; throws only CaptureCancelled. A page that stops
  // answering is given up after the run's timeout and its view replaced by
  // a fresh one, so the pictures after it are made as in a run of their
  // own; drawing and writing a picture that takes longer than
  // --capture-timeout fails.
  // With --timings, also the report's timings from the view's sizing on
  // (display_start_us is left as it was).
  void Capture(const PlannedPicture& picture, const PlannedPicture* next,
               const std::string& output_path, PictureReport& report);

 private:
  void Settle(WebKitEngine& engine);
  void Preload(const PlannedPicture& next);
  void CheckStop() const;
  // Ends the web process of view `index` and puts a fresh view in its place.
  void Replace(int index);

  const CaptureOptions& options_;
  const volatile std::sig_atomic_t& stop_signal_;
  const PublicOnlyProxy* proxy_;
  // The view of the picture being made, and the one that loads the next
  // (made when first needed).
  std::unique_ptr<PageView> views_[2];
  int current_ = 0;
};

}  // namespace orvantis
