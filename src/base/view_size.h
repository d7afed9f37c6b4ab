#pragma once

namespace orvantis {

// The browser area of the main window gives its web view the simulated
// width less its frames, on each side: the area's sunken border and the
// raised bevel around the view. The window's style sheet draws them at
// these sizes; the command's view is sized with the same rule, so both
// show a page at the same width.
inline constexpr int kBrowserAreaBorder = 2;
inline constexpr int kViewBevel = 2;
inline constexpr int kBrowserAreaFrames = 2 * (kBrowserAreaBorder + kViewBevel);

// The web view's width, in pixels, for a simulated screen `width`.
constexpr int ViewWidthFor(int simulated_width) { return simulated_width - kBrowserAreaFrames; }

}  // namespace orvantis
