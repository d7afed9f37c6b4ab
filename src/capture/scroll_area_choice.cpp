/*
 * Rules out a document that scrolls enough itself, then keeps the best area in one pass, in 64-bit
 * integers so the products do not overflow.
 */
#include "capture/scroll_area_choice.h"

#include <algorithm>
#include <cstdint>

namespace orvantis {

int ChooseScrollArea(const PageMetrics& document, const std::vector<ScrollArea>& areas) {
  const int64_t document_range =
      std::max<int64_t>(0, int64_t(document.scroll_height) - document.visible_height);
  // With 800 visible rows, a range of 200 still passes and 201 does not.
  if (document_range * 4 > document.visible_height) return -1;
  const int64_t view_area = int64_t(document.visible_width) * document.visible_height;
  int chosen = -1;
  for (size_t i = 0; i < areas.size(); ++i) {
    const ScrollArea& area = areas[i];
    const int64_t range = int64_t(area.scroll_height) - area.client_height;
    if (area.covered_area * 2 < view_area || range <= document_range) continue;
    // Strictly greater, so the earlier of two equal areas stays.
    if (chosen < 0 || area.covered_area > areas[size_t(chosen)].covered_area) chosen = int(i);
  }
  return chosen;
}

}  // namespace orvantis
