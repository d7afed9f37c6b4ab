#pragma once

// Generated test pages whose pixels tell their own page coordinates: the
// page is a grid of 100 px cells of solid colour, each colour computed from
// the cell's column and row, so a picture of the page can be checked at any
// point without a reference picture.

#include <cstdint>
#include <string>

namespace orvantis::testing {

inline constexpr int kCellSize = 100;  // CSS pixels

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kWhite{255, 255, 255};

// Colour of cell (column, row). Neighbours across an edge differ by at least
// 40 in one channel (red across, green down). Colours repeat only every 72
// columns and every 432 rows, so a strip or column of tiles drawn twice, or
// placed at the wrong distance, shows as wrong colours on any page tested.
Rgb CellColour(int column, int row);

// Colour of the page at CSS pixel (x, y) inside the page's size.
inline Rgb PageColourAt(int x, int y) { return CellColour(x / kCellSize, y / kCellSize); }

struct BandPage {
  // The page's size in CSS pixels; the document scrolls exactly this far.
  // A width of 0 makes the page as wide as the view (width: 100%), with
  // cells cut off at the view's edge.
  int width = 1800;
  int height = 3000;
  // With a doctype (standards mode) or without (quirks mode, where the body
  // scrolls the page).
  bool standards = true;
};

// The HTML text of the page: body margin 0, white background, cells as
// absolutely positioned blocks in a box of exactly the page's size.
std::string BandPageHtml(const BandPage& page);

}  // namespace orvantis::testing
