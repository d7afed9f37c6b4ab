#pragma once

#include <chrono>
#include <functional>

#include "browser/capture_engine.h"

namespace orvantis {

// Bounds on the pass that lets a page load its lazy content. The pass goes
// through the page as first measured and follows it while it grows by at
// most `max_growth` (endless scrolling); `max_time` bounds the whole pass,
// each wait for images and fonts takes at most `content_wait`. A pass cut
// short leaves the page as far as it got.
struct SettleLimits {
  int max_growth = 30000;  // CSS pixels
  std::chrono::milliseconds max_time{60000};
  std::chrono::milliseconds content_wait{5000};
};

using SettleClock = std::function<std::chrono::steady_clock::time_point()>;

// Goes through the page a view at a time, row by row and each row left to
// right, letting the page draw a frame at each position so its lazy images
// and scripts see every part of it. At the bottom it waits for the images
// being loaded and the web fonts, and goes on while that made the page
// longer. Ends back at the top, after a frame there, so the page shows the
// state a person sees at its top. `check_stop` (optional) runs at every
// position and stops the pass by throwing. Throws Error as the engine does.
void SettlePage(CaptureEngine& engine, const SettleLimits& limits,
                const std::function<void()>& check_stop,
                const SettleClock& now = std::chrono::steady_clock::now);

}  // namespace orvantis
