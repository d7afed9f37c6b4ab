#include "command/capture/view_session.h"

#include <glib.h>

#include <algorithm>
#include <climits>

#include "base/error.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "base/view_size.h"
#include "capture/page_capture.h"
#include "command/capture/cli_height_limit.h"
#include "command/capture/cli_page_options.h"

namespace orvantis {

namespace {

// How often --wait-for asks the page. A condition has no event of its own
// to wait for; an ask is one round trip to the page (HACKING.md: waits).
constexpr int kPollIntervalMs = 25;

// At most this many events waiting in the main loop are handled before a
// picture takes a preloaded page.
constexpr int kMostEventsTakenIn = 100;

// Runs the main loop until `done` holds, the time is up (false) or the run
// is to stop (CaptureCancelled). The loop sleeps until something happens:
// what `done` waits for comes as an event (the engine's signal, the
// window's new size), a stop wakes it through the signal pipe, the deadline
// through a timer.
template <typename Done, typename Stop>
bool RunLoopUntil(Done done, int timeout_ms, Stop check_stop) {
  struct Deadline {
    bool passed = false;
    guint timer = 0;
    ~Deadline() {
      if (!passed) g_source_remove(timer);
    }
  } deadline;
  deadline.timer = g_timeout_add(
      guint(timeout_ms),
      [](gpointer data) -> gboolean {
        static_cast<Deadline*>(data)->passed = true;
        return G_SOURCE_REMOVE;
      },
      &deadline);
  while (!done()) {
    check_stop();
    if (deadline.passed) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

}  // namespace

PageView::PageView(const CaptureOptions& options, int top, const PublicOnlyProxy* proxy)
    : options_(options), proxy_(proxy) {
  engine_.SetErrorPagesShown(false);
  // Nobody sees this view, and compositing it in software on a virtual X
  // server slows every scroll. Without, what it shows is a picture in
  // memory, which its tiles are copied from.
  engine_.DisableScreenCompositing();
  engine_.CopyTilesFromView();
  // Each page is loaded to be captured; a preloaded page gets the capture's
  // functions while the picture before it is made.
  engine_.AddCaptureModuleToEachPage();
  if (!options_.user_agent.empty()) engine_.SetUserAgent(options_.user_agent);
  // Nobody could answer the engine's own login form: a page asking for a
  // login it was not given fails at once with the server's refusal.
  const auto [user, password] =
      options_.auth.empty() ? std::pair<std::string, std::string>() : SplitAuth(options_.auth);
  engine_.SetCredentials(user, password);
  if (!options_.freeze_time.empty()) {
    engine_.FreezeClock(MomentMilliseconds(options_.freeze_time, options_.timezone));
  }
  // A page whose scripts never return is given up within the run's timeout.
  engine_.SetReplyTimeout(options_.timeout_ms);
  engine_.on_load_started = [this] {
    if (!load_started_) load_engine_started_at_ = g_get_monotonic_time();
    load_started_ = true;
  };
  engine_.on_load_finished = [this] {
    // Only the load this view was given, not the end of one before it.
    if (!load_started_ || load_finished_) return;
    load_finished_ = true;
    load_failure_ = engine_.LoadFailure();
  };
  // A load under way never finishes then.
  engine_.on_web_process_ended = [this] { web_process_ended_ = true; };
  window_.set_title(texts::kApplicationTitle);
  window_.move(0, top);
  window_.add(engine_.widget());
  engine_.widget().show();
}

PageView::~PageView() {
  // Out of the window before it goes, so the view is not destroyed under the engine.
  window_.remove();
  engine_.on_load_started = nullptr;
  engine_.on_load_finished = nullptr;
  engine_.on_web_process_ended = nullptr;
}

void PageView::SizeFor(int width, const std::function<void()>& check_stop) {
  // The window's view size for the width: the same view gives the same picture.
  const int view_width = ViewWidthFor(width);
  const int view_height = options_.height;
  engine_.widget().set_size_request(view_width, view_height);
  window_.resize(view_width, view_height);
  window_.show();
  const bool sized = RunLoopUntil(
      [&] {
        return engine_.widget().get_allocated_width() == view_width &&
               engine_.widget().get_allocated_height() == view_height;
      },
      options_.timeout_ms, check_stop);
  if (!sized) throw Error(texts::kEngineTimedOut);
  width_ = width;
}

void PageView::StartLoad(const std::string& address) {
  address_ = address;
  holds_ = true;
  load_started_ = false;
  load_engine_started_at_ = 0;
  load_finished_ = false;
  // The load starts a new web process if the last one ended.
  web_process_ended_ = false;
  load_failure_.clear();
  load_started_at_ = g_get_monotonic_time();
  engine_.Navigate(address);
}

void PageView::FinishLoad(const std::function<void()>& check_stop) {
  // A load started earlier has had part of its time; an answer already on
  // its way still gets a moment to be taken in.
  constexpr gint64 kLeastWaitMs = 100;
  const gint64 waited_ms = (g_get_monotonic_time() - load_started_at_) / 1000;
  const bool loaded =
      RunLoopUntil([this] { return load_finished_ || web_process_ended_; },
                   int(std::max(kLeastWaitMs, options_.timeout_ms - waited_ms)), check_stop);
  const auto failed = [this](const std::string& reason) {
    return Error(FormatText(texts::kPageLoadFailed, {{"address", address_}, {"reason", reason}}));
  };
  // Said at once, not after the timeout as a load that never finished.
  if (web_process_ended_ && !load_finished_) throw failed(texts::kWebProcessEnded);
  if (!loaded) {
    load_timed_out_ = true;
    throw failed(
        FormatText(texts::kPageLoadTimedOut, {{"ms", std::to_string(options_.timeout_ms)}}));
  }
  if (!load_failure_.empty()) {
    // The proxy's refusal, in its own words rather than as a status.
    g_autoptr(GUri) uri = g_uri_parse(address_.c_str(), G_URI_FLAGS_NONE, nullptr);
    const std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    if (proxy_ && !host.empty() && proxy_->Refused(host)) {
      throw failed(FormatText(texts::kCliPrivateAddressRefused, {{"host", host}}));
    }
    throw failed(load_failure_);
  }
}

ViewSession::ViewSession(const CaptureOptions& options,
                         const volatile std::sig_atomic_t& stop_signal,
                         const PublicOnlyProxy* proxy)
    : options_(options), stop_signal_(stop_signal), proxy_(proxy) {
  views_[0] = std::make_unique<PageView>(options_, 0, proxy_);
}

void ViewSession::CheckStop() const {
  if (stop_signal_) throw CaptureCancelled();
}

void ViewSession::Replace(int index) {
  views_[index]->engine().TerminateWebProcess();
  views_[index].reset();
  views_[index] =
      std::make_unique<PageView>(options_, index == 0 ? 0 : SecondViewTop(options_), proxy_);
}

void ViewSession::Preload(const PlannedPicture& next) {
  if (!views_[1]) views_[1] = std::make_unique<PageView>(options_, SecondViewTop(options_), proxy_);
  PageView& view = *views_[1 - current_];
  try {
    view.SizeFor(next.width, [this] { CheckStop(); });
    view.StartLoad(next.address);
  } catch (const CaptureCancelled&) {
    throw;
  } catch (const std::exception&) {
    // Its own turn tries again and reports what goes wrong.
    view.Forget();
  }
}

void ViewSession::Settle(WebKitEngine& engine) {
  if (options_.wait_ms > 0) {
    RunLoopUntil([] { return false; }, options_.wait_ms, [this] { CheckStop(); });
  }
  if (!options_.wait_for.empty()) {
    const gint64 deadline = g_get_monotonic_time() + gint64(options_.timeout_ms) * 1000;
    while (!engine.EvaluateTruth(options_.wait_for)) {
      CheckStop();
      if (g_get_monotonic_time() >= deadline) {
        throw Error(FormatText(
            texts::kWaitForTimedOut,
            {{"ms", std::to_string(options_.timeout_ms)}, {"condition", options_.wait_for}}));
      }
      RunLoopUntil([] { return false; }, kPollIntervalMs, [this] { CheckStop(); });
    }
  }
  if (!options_.hide.empty()) engine.HideElements(options_.hide);
  if (!options_.javascript.empty()) engine.RunScript(options_.javascript);
}

void ViewSession::Capture(const PlannedPicture& picture, const PlannedPicture* next,
                          const std::string& output_path, PictureReport& report) {
  const auto check_stop = [this] { CheckStop(); };
  // The phases' boundaries on the monotonic clock; each part is counted
  // once it is over, so a failed picture has the parts it went through.
  PictureTimings timings = report.timings.value_or(PictureTimings{});
  gint64 lap = g_get_monotonic_time();
  const auto count = [&lap](int64_t& part) {
    const gint64 now = g_get_monotonic_time();
    part += now - lap;
    lap = now;
  };
  struct Fill {
    PictureReport& report;
    const PictureTimings& timings;
    bool wanted;
    ~Fill() {
      if (wanted) report.timings = timings;
    }
  } fill{report, timings, options_.timings};
  try {
    // The end of a web process is heard of through the main loop: what has
    // already come in is taken in before a preloaded page is trusted (a
    // bounded number of events, as a busy page may always have more).
    for (int i = 0; i < kMostEventsTakenIn && g_main_context_pending(nullptr); ++i) {
      g_main_context_iteration(nullptr, FALSE);
    }
    PageView* other = views_[1 - current_].get();
    if (other && other->Holds(picture.address, picture.width)) current_ = 1 - current_;
    PageView& view = *views_[current_];
    const bool preloaded = view.Holds(picture.address, picture.width);
    if (!preloaded) {
      view.SizeFor(picture.width, check_stop);
      count(timings.view_size_us);
      view.StartLoad(picture.address);
    }
    // Whatever happens next, this view's load is used up.
    view.Forget();
    // The next page loads in the other view from now on: beside this load
    // when it had to start here (so the run's first picture starts both web
    // processes together), else while this picture is made.
    if (next) Preload(*next);
    try {
      view.FinishLoad(check_stop);
    } catch (const CaptureCancelled&) {
      throw;
    } catch (const Error&) {
      // Its process ended while the page was loaded ahead, outside this
      // picture's turn (the same crash as the picture before, say): the
      // page gets a load of its own, in a new process.
      if (!preloaded || !view.WebProcessEnded()) throw;
      view.StartLoad(picture.address);
      view.FinishLoad(check_stop);
    }
    {
      // Up to the engine's start of the load, then the load; a load begun
      // before this picture counts only from the picture's side.
      const gint64 loaded = g_get_monotonic_time();
      const gint64 started = std::clamp(view.load_started_at(), lap, loaded);
      timings.web_process_start_us += started - lap;
      timings.load_us += loaded - started;
      lap = loaded;
    }
    WebKitEngine& engine = view.engine();
    Settle(engine);
    CheckStop();
    HeightLimitedEngine limited(engine, options_.max_height > 0 ? options_.max_height : INT_MAX);
    CaptureControl control;
    const gint64 deadline = g_get_monotonic_time() + gint64(options_.capture_timeout_ms) * 1000;
    control.check_stop = [this, deadline] {
      CheckStop();
      if (g_get_monotonic_time() >= deadline) {
        throw Error(FormatText(texts::kPictureTimedOut,
                               {{"ms", std::to_string(options_.capture_timeout_ms)}}));
      }
    };
    // The next picture loads its page anew.
    control.page_after = PageAfterCapture::kDiscarded;
    control.mask_selectors = options_.masks;
    control.element_selector = options_.selector;
    control.element_padding = options_.padding;
    count(timings.settle_us);
    const CaptureResult written =
        CapturePageToFile(limited, output_path.empty() ? picture.file : output_path,
                          options_.format, control, options_.quality);
    timings.settle_us += written.timings.prepare_us;
    timings.tiles_us += written.timings.tiles_us;
    timings.write_us += written.timings.finish_us;
    // Asked even without --block: an answer shows the extension carried
    // out the page's rules.
    if (!options_.headers.empty() || !options_.block.empty()) {
      const int blocked = engine.BlockedRequests();
      if (!options_.block.empty()) report.blocked_requests = blocked;
    }
    report.status = kStatusOk;
    report.picture_width = written.width;
    report.picture_height = written.height;
    if (written.masks_recorded) report.masks = written.masks;
  } catch (const CaptureCancelled&) {
    throw;
  } catch (const std::bad_alloc&) {
    report.status = kStatusFailed;
    report.error = texts::kOutOfMemory;
  } catch (const std::exception& error) {
    // Ctrl+C reaches the web processes too, so a picture stopped by a
    // signal may first fail with its web process gone: it was stopped.
    CheckStop();
    report.status = kStatusFailed;
    report.error = error.what();
    if (report.error == texts::kEngineTimedOut) {
      report.error =
          FormatText(texts::kPageStoppedAnswering, {{"ms", std::to_string(options_.timeout_ms)}});
    }
  }
  if (views_[current_]->Stuck()) Replace(current_);
}

}  // namespace orvantis
