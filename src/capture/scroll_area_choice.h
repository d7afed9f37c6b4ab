#pragma once

#include <vector>

#include "browser/capture_engine.h"

namespace orvantis {

// The area among `areas` that holds the page's content, or -1: the document
// itself scrolls by at most a quarter of the visible height, and an area
// covers at least half of the visible area and scrolls further than the
// document. Of several, the one covering most wins. Such a page (a fixed
// frame with the content scrolling inside) is pictured with that area at
// its whole height.
int ChooseScrollArea(const PageMetrics& document, const std::vector<ScrollArea>& areas);

}  // namespace orvantis
