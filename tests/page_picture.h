#pragma once

// Generated pictures that look like captured pages for the comparison's
// tests and benchmark: lines of text-like strokes with soft edges, and
// coloured banners whose every row differs from every other.

#include <cstdint>
#include <vector>

#include "base/bitmap24.h"

namespace orvantis::testing {

inline constexpr int kTextLineHeight = 24;
inline constexpr int kBannerHeight = 120;

// A line of the page: text drawn from `seed` (0 or more) or, for a negative
// seed, a banner.
inline int PageItemHeight(int seed) { return seed < 0 ? kBannerHeight : kTextLineHeight; }

inline int PageHeight(const std::vector<int>& items) {
  int height = 0;
  for (int seed : items) height += PageItemHeight(seed);
  return height;
}

// The text lines 0 to count - 1.
inline std::vector<int> TextLines(int count) {
  std::vector<int> lines;
  for (int i = 0; i < count; ++i) lines.push_back(i);
  return lines;
}

inline void SetRgb(Bitmap24& picture, int x, int y, int red, int green, int blue) {
  uint8_t* pixel = picture.row(y) + 3 * x;
  pixel[0] = uint8_t(blue);
  pixel[1] = uint8_t(green);
  pixel[2] = uint8_t(red);
}

inline void FillRgb(Bitmap24& picture, int left, int top, int width, int height, int red, int green,
                    int blue) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) SetRgb(picture, x, y, red, green, blue);
  }
}

// Draws `items` from the top of a white `width`-wide picture. A line's
// content does not depend on the width: a narrower picture shows less of it.
inline Bitmap24 RenderPage(int width, const std::vector<int>& items) {
  Bitmap24 page(width, PageHeight(items));
  int top = 0;
  for (int seed : items) {
    if (seed < 0) {
      // Every row its own colour; across it, a gradient. Odd seeds warm,
      // even ones cool.
      for (int y = 0; y < kBannerHeight; ++y) {
        for (int x = 0; x < width; ++x) {
          if (seed % 2 != 0) {
            SetRgb(page, x, top + y, 250 - y, 120 + (x * 100) / width, 40 + y / 2);
          } else {
            SetRgb(page, x, top + y, 30 + y / 2, 100 + (x * 100) / width, 240 - y);
          }
        }
      }
    } else {
      uint32_t state = uint32_t(seed) * 2654435761u + 12345u;
      const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % range);
      };
      const bool link = seed % 7 == 3;
      int x = 8 + next(12);
      while (x < 1400 - 20) {
        const int word = 16 + next(48);
        for (int stroke = x; stroke < x + word; stroke += 3 + next(3)) {
          const int rise = next(4);
          for (int y = 5 + rise; y < 19; ++y) {
            // A dark stroke two pixels wide with a grey pixel each side.
            const int dark = link ? 40 : 50;
            for (int dx = -1; dx <= 2; ++dx) {
              const int column = stroke + dx;
              if (column >= width) continue;
              const int shade = dx == -1 || dx == 2 ? 170 : dark;
              SetRgb(page, column, top + y, link ? shade / 2 : shade, link ? shade / 2 : shade,
                     link ? 200 : shade);
            }
          }
        }
        x += word + 6 + next(6);
      }
    }
    top += PageItemHeight(seed);
  }
  return page;
}

}  // namespace orvantis::testing
