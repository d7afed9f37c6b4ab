#pragma once

namespace orvantis {

// The browser area's frames take this many pixels of the simulated width:
// the web view is that much narrower than the width chosen.
inline constexpr int kBrowserAreaFrames = 8;

// The width of the web view for a simulated screen width; the window and
// the capture command size their views alike, so the same width gives the
// same picture.
inline int ViewWidthFor(int simulated_width) { return simulated_width - kBrowserAreaFrames; }

}  // namespace orvantis
