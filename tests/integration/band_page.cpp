/*
 * Writes a style header that sizes the box, then one absolutely placed div per cell, row by row.
 * Cells are painted through CellColour, which PageColourAt also calls, so drawn and expected
 * colours share one formula and change together.
 */
#include "integration/band_page.h"

#include <cstdio>

namespace orvantis::testing {

namespace {

// Columns drawn on a page as wide as the view: enough for the widest choice.
constexpr int kFullWidthColumns = 26;

std::string Hex(Rgb colour) {
  // Exactly the seven characters of #rrggbb and the closing null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

}  // namespace

Rgb CellColour(int column, int row) {
  // Green and blue together repeat after 72 rows; row / 72 then shifts red one step, stretching
  // the period to 432. Cell (7, 13) gives 60, 60, 70.
  return {uint8_t(20 + 40 * ((column + row / 72) % 6)), uint8_t(20 + 40 * (row % 6)),
          uint8_t(10 + 20 * ((row / 6 + column / 6) % 12))};
}

std::string BandPageHtml(const BandPage& page) {
  const bool full_width = page.width <= 0;
  // Rounds up: a width of 1850 gets 19 columns, and the box's hidden overflow trims the last.
  const int columns = full_width ? kFullWidthColumns : (page.width + kCellSize - 1) / kCellSize;
  const int rows = (page.height + kCellSize - 1) / kCellSize;

  std::string html;
  html.reserve(size_t(columns) * size_t(rows) * 64 + 512);
  if (page.standards) html += "<!DOCTYPE html>\n";
  html +=
      "<html><head><meta charset=\"utf-8\"><title>band page</title><style>\n"
      "html, body { margin: 0; padding: 0; background: #ffffff; }\n"
      "#p { position: relative; overflow: hidden; width: ";
  html += full_width ? std::string("100%") : std::to_string(page.width) + "px";
  html += "; height: " + std::to_string(page.height) + "px; }\n";
  html += "#p > div { position: absolute; width: " + std::to_string(kCellSize) +
          "px; height: " + std::to_string(kCellSize) +
          "px; }\n"
          "</style></head><body><div id=\"p\">\n";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      html += "<div style=\"left:" + std::to_string(column * kCellSize) +
              "px;top:" + std::to_string(row * kCellSize) +
              "px;background:" + Hex(CellColour(column, row)) + "\"></div>";
    }
    html += '\n';
  }
  html += "</div></body></html>\n";
  return html;
}

}  // namespace orvantis::testing
