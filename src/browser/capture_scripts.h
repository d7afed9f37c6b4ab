#pragma once

// Page scripts that hold a page still for a capture. They run as bodies of
// async functions in a script world of their own, so the page's scripts
// neither see their state nor can replace what they call; the document is
// shared. Their state lives in that world's `window.orvantisCapture`.

namespace orvantis::capture_scripts {

// Resolves once the page has drawn a frame (and run the tasks that frame
// queued, such as intersection observers), or after half a second.
extern const char* const kWaitForRendering;

// Argument `timeout` (ms). Waits for images being loaded that take part in
// the layout, and for web fonts; returns "done" or "pending".
extern const char* const kWaitForPendingContent;

// Returns "area scroll_height client_height" for each element that scrolls
// its content vertically and covers part of the visible area, joined by
// ";", the largest area first; keeps the elements for kUnrollScrollArea.
extern const char* const kFindScrollAreas;

// Argument `index`. Gives that element and its ancestors their content's
// height: no height limit, no clipping, fixed or absolute ones placed in
// the document.
extern const char* const kUnrollScrollArea;

// Argument `hold` (1 or 0). Freezes the page for drawing: scroll events
// stopped before the page's handlers see them (when `hold` is 1),
// animations, transitions, the caret and scroll snapping off, sticky
// elements at their place in the flow, fixed elements placed on the whole
// document as if it were the view.
extern const char* const kPrepareForCapture;

// Returns "busy" when the page is loading anything, has anything set to
// load lazily or holds frames or embedded objects; else starts counting the
// page's changes to its document and returns "still".
extern const char* const kWatchStillPage;
// Returns "same" when the watched page has changed nothing in its document
// and its size and loads nothing; else "changed".
extern const char* const kCheckWatchedPage;

// Undoes the freezing and the unrolling and ends a watch: every changed
// style attribute back as it was.
extern const char* const kRestoreAfterCapture;

}  // namespace orvantis::capture_scripts
