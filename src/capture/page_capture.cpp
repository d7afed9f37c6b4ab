#include "capture/page_capture.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/memory_budget.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "capture/capture_grid.h"
#include "capture/capture_session.h"
#include "capture/tile_bands.h"
#include "capture/tile_worker.h"
#include "picture/background_writer.h"
#include "picture/cropped_sink.h"
#include "picture/picture_masks.h"
#include "picture/picture_sink.h"

namespace orvantis {

namespace {

// Microseconds of the monotonic clock since `since`, which it then moves on
// to now: consecutive calls time consecutive parts.
int64_t Lap(std::chrono::steady_clock::time_point& since) {
  const auto now = std::chrono::steady_clock::now();
  const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - since).count();
  since = now;
  return us;
}

void CheckMetrics(const PageMetrics& m) {
  const bool negative = m.scroll_width < 0 || m.scroll_height < 0 || m.visible_width < 0 ||
                        m.visible_height < 0 || m.scroll_left < 0 || m.scroll_top < 0 ||
                        m.scrollbar_width < 0;
  if (negative || m.scroll_width == 0 || m.scroll_height == 0 || m.visible_width == 0 ||
      m.visible_height == 0) {
    throw Error(
        FormatText(texts::kMeasureFailed, {{"page_width", std::to_string(m.scroll_width)},
                                           {"page_height", std::to_string(m.scroll_height)},
                                           {"view_width", std::to_string(m.visible_width)},
                                           {"view_height", std::to_string(m.visible_height)}}));
  }
}

// Draws one row of tiles, left to right, from `start`. `draw(at, then)`
// draws the view at `at` and, when `then` is given, goes on there and
// returns where it got to. The row's last tile goes on to `next_row` (where
// the next row starts, if any), and the position reached is returned. Every
// position used is the one the engine reports, so clamping at the page end
// is harmless; a step right that does not move ends the row early, and the
// next row is then reached with `scroll_to`.
template <typename Draw, typename ScrollTo>
std::optional<ScrollPosition> DrawRowOfTiles(Draw&& draw, ScrollTo&& scroll_to,
                                             const CaptureGrid& grid, const ScrollPosition& start,
                                             const std::optional<ScrollPosition>& next_row) {
  ScrollPosition cell = start;
  for (int64_t columns = 1;; ++columns) {
    if (cell.left >= grid.max_left || columns >= grid.column_limit) return draw(cell, next_row);
    const ScrollPosition next =
        *draw(cell, ScrollPosition{Advance(cell.left, grid.step_x), start.top});
    if (next.left <= cell.left) {
      if (!next_row) return std::nullopt;
      return scroll_to(next_row->left, next_row->top);
    }
    cell = next;
  }
}

// The part of a picture `width` x `height` that the capture keeps: all of
// it, or the box of the element `control` names, padded and clipped.
PictureMask PartToKeep(CaptureEngine& engine, const CaptureControl& control, int scale, int width,
                       int height) {
  if (control.element_selector.empty()) return {0, 0, width, height};
  const std::vector<ElementBox> boxes = engine.FindElementBoxes({control.element_selector}, scale);
  if (boxes.empty()) {
    throw Error(FormatText(texts::kSelectorNoMatch, {{"selector", control.element_selector}}));
  }
  const int64_t padding = int64_t(control.element_padding) * scale;
  const ElementBox& box = boxes.front();
  const int64_t left = std::max<int64_t>(0, box.left - padding);
  const int64_t top = std::max<int64_t>(0, box.top - padding);
  const int64_t right = std::min<int64_t>(width, box.right + padding);
  const int64_t bottom = std::min<int64_t>(height, box.bottom + padding);
  if (box.right <= box.left || box.bottom <= box.top || right <= left || bottom <= top) {
    throw Error(FormatText(texts::kSelectorEmptyBox, {{"selector", control.element_selector}}));
  }
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

// The boxes of the elements to mask, in the pixels of `part` of the
// picture, clipped to it; empty ones dropped.
std::vector<PictureMask> MaskBoxes(CaptureEngine& engine, const CaptureControl& control, int scale,
                                   const PictureMask& part) {
  std::vector<PictureMask> masks;
  for (const ElementBox& box : engine.FindElementBoxes(control.mask_selectors, scale)) {
    const int64_t width = int64_t(box.right) - box.left;
    const int64_t height = int64_t(box.bottom) - box.top;
    if (width <= 0 || height <= 0) continue;
    const int64_t x = int64_t(box.left) - part.x;
    const int64_t y = int64_t(box.top) - part.y;
    // Far outside the part: nothing of it is kept, and it need not fit an int.
    if (x >= part.width || y >= part.height || x + width <= 0 || y + height <= 0) continue;
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    masks.push_back({int(left), int(top), int(std::min<int64_t>(x + width, part.width) - left),
                     int(std::min<int64_t>(y + height, part.height) - top)});
  }
  if (masks.size() > kMaxMasks) {
    throw Error(FormatText(texts::kTooManyMasks, {{"max", std::to_string(kMaxMasks)}}));
  }
  return masks;
}

// A watched page changed itself while it was drawn: the drawing is void.
struct WatchedPageChanged {};

// Draws the grid of tiles into `sink`; the caller holds the session. With
// `watched`, throws WatchedPageChanged as soon as the page is seen to have
// changed itself (after each tile, checked with the scroll to the next one,
// and a frame after the last). Returns the picture's size and the tiles
// drawn; adds the time of the drawing and of the finishing to `timings`,
// also when it throws.
CaptureResult DrawPageInto(CaptureEngine& engine, ImageSink& sink, const CaptureControl& control,
                           CaptureTimings& timings, bool watched = false) {
  auto lap = std::chrono::steady_clock::now();
  struct CountOnExit {
    int64_t* part;
    std::chrono::steady_clock::time_point& since;
    ~CountOnExit() { *part += Lap(since); }
  } count{&timings.tiles_us, lap};
  if (!control.element_selector.empty()) engine.UnrollAround(control.element_selector);
  ScrollPosition row = engine.ScrollTo(0, 0);
  const PageMetrics metrics = engine.Measure();
  CheckMetrics(metrics);
  const int scale = engine.DeviceScale();
  if (scale < 1) throw Error(FormatText(texts::kBadScale, {{"scale", std::to_string(scale)}}));
  const CaptureGrid grid = PlanGrid(metrics);
  const int width = PictureSide(metrics.scroll_width, scale);
  const int height = PictureSide(metrics.scroll_height, scale);

  // A row of tiles covers the visible height.
  const int band_height = PictureSide(metrics.visible_height, scale);
  // What drawing holds at once, and room for the rest of the program.
  constexpr uint64_t kHeadroom = uint64_t(32) << 20;
  CheckMemoryFor(CaptureWorkingBytes(metrics, scale) + kHeadroom);
  const PictureMask part = PartToKeep(engine, control, scale, width, height);
  std::vector<PictureMask> masks;
  if (!control.mask_selectors.empty()) {
    masks = MaskBoxes(engine, control, scale, part);
    sink.SetMasks(masks);
  }
  // The whole picture is drawn; what is not kept is dropped row by row.
  CroppedSink cropped(sink, part);
  ImageSink& kept = control.element_selector.empty() ? sink : cropped;
  kept.Begin(width, height);
  BackgroundWriter writer(kept);
  TileBands bands(writer, width, height, band_height);
  // Converts and copies each view while the engine draws the next.
  TileWorker tiles(bands);

  const int64_t planned = grid.PlannedTiles();
  int64_t done = 0;
  const auto scroll_to = [&](int left, int top) {
    if (!watched) return engine.ScrollTo(left, top);
    bool changed = false;
    const ScrollPosition reached = engine.CheckThenScrollTo(left, top, changed);
    if (changed) throw WatchedPageChanged();
    return reached;
  };
  // Draws the view at `at`, then goes on to `then`, if given: the engine
  // may scroll while the view travels back.
  const auto draw = [&](const ScrollPosition& at, const std::optional<ScrollPosition>& then) {
    if (control.check_stop) control.check_stop();
    writer.ThrowIfFailed();
    DrawnThenScrolled drawn;
    if (then) {
      drawn = engine.DrawThenScrollTo(then->left, then->top, watched);
    } else {
      drawn.view = engine.DrawVisible();
    }
    tiles.Put(std::move(drawn.view), DevicePixels(at.left, scale), DevicePixels(at.top, scale));
    if (drawn.page_changed) throw WatchedPageChanged();
    ++done;
    if (control.on_progress) control.on_progress(done, std::max(planned, done));
    return then ? std::optional<ScrollPosition>(drawn.reached) : std::nullopt;
  };

  for (int64_t rows = 1;; ++rows) {
    // A row of tiles starts here; it is the last one when it reaches the end.
    const bool last_row = row.top >= grid.max_top || rows >= grid.row_limit;
    tiles.StartRowAt(DevicePixels(row.top, scale));
    std::optional<ScrollPosition> next_row;
    if (!last_row) next_row = ScrollPosition{0, Advance(row.top, grid.step_y)};
    const std::optional<ScrollPosition> next = DrawRowOfTiles(draw, scroll_to, grid, row, next_row);
    if (!next || next->top <= row.top) break;
    row = *next;
  }
  // The grid is done; what the page does about the last position shows
  // after a frame. A single view was drawn where the page already was when
  // the watch began: there is no new position to answer, and what the page
  // did on its own so far is seen at once.
  if (watched) {
    if (done > 1) engine.WaitForRendering();
    if (engine.PageChanged()) throw WatchedPageChanged();
  }
  tiles.Finish();
  timings.tiles_us += Lap(lap);
  count.part = &timings.finish_us;
  bands.FinishAll();
  writer.Finish();
  CaptureResult result;
  result.width = part.width;
  result.height = part.height;
  result.tiles = done;
  result.masks_recorded = !control.mask_selectors.empty();
  result.masks = std::move(masks);
  return result;
}

// A capture into a sink that `open` makes for it (a std::unique_ptr to an
// ImageSink), returned finished with what was drawn into it; `check_size`
// is called before drawing. A page that looks still is drawn at once and
// kept when it stayed still; else, or when it changed, the page is settled
// first and drawn into a new sink (the first one is dropped unfinished).
template <typename OpenSink, typename CheckSize>
auto CaptureIntoNewSink(CaptureEngine& engine, OpenSink open, const CaptureControl& control,
                        CheckSize check_size) {
  CaptureTimings timings;
  auto lap = std::chrono::steady_clock::now();
  CaptureSession session(engine, control.page_after);
  // Refused at once when already too large, and again on the page as it
  // will be drawn: with an inner scroll area at its whole height, settled.
  check_size();
  bool redrawn = false;
  if (session.PrepareWatched(control.check_stop)) {
    check_size();
    try {
      auto sink = open();
      timings.prepare_us += Lap(lap);
      CaptureResult result = DrawPageInto(engine, *sink, control, timings, true);
      result.unrolled = session.unrolled();
      result.timings = timings;
      return std::make_pair(std::move(sink), result);
    } catch (const WatchedPageChanged&) {
      lap = std::chrono::steady_clock::now();
      session.StartOver();
      session.Prepare(control.check_stop);
      redrawn = true;
    }
  }
  check_size();
  auto sink = open();
  timings.prepare_us += Lap(lap);
  CaptureResult result = DrawPageInto(engine, *sink, control, timings);
  result.unrolled = session.unrolled();
  result.settled = true;
  result.redrawn = redrawn;
  result.timings = timings;
  return std::make_pair(std::move(sink), result);
}

}  // namespace

uint64_t CaptureWorkingBytes(const PageMetrics& metrics, int scale) {
  scale = std::max(1, scale);
  // Before the measurement is checked: any size counts as one of a picture.
  const auto device = [scale](int css) {
    return uint64_t(std::clamp<int64_t>(DevicePixels(css, scale), 1, INT_MAX));
  };
  const uint64_t band_rows =
      std::min(device(metrics.scroll_height), device(metrics.visible_height));
  const uint64_t band_bytes =
      uint64_t(Bitmap24::StrideFor(int(device(metrics.scroll_width)))) * band_rows;
  const uint64_t view_width = device(metrics.visible_width) + 2 * kViewInset;
  const uint64_t view_height = device(metrics.visible_height) + 2 * kViewInset;
  // The engine's pictures have 4 bytes a pixel: the ones waiting to be
  // converted and the one being drawn. The tile has 3 and rows padded to 4.
  const uint64_t view_bytes = view_width * view_height * 4 * (TileWorker::kViewsWaiting + 1) +
                              uint64_t(Bitmap24::StrideFor(int(view_width))) * view_height;
  return BackgroundWriter::PeakBandBytes(band_bytes) + band_bytes + view_bytes;
}

CaptureResult CapturePageInto(CaptureEngine& engine, ImageSink& sink,
                              const CaptureControl& control) {
  CaptureTimings timings;
  auto lap = std::chrono::steady_clock::now();
  CaptureSession session(engine, control.page_after);
  session.Prepare(control.check_stop);
  timings.prepare_us = Lap(lap);
  CaptureResult result = DrawPageInto(engine, sink, control, timings);
  result.timings = timings;
  result.unrolled = session.unrolled();
  result.settled = true;
  return result;
}

Bitmap24 CapturePage(CaptureEngine& engine, const CaptureControl& control) {
  return CaptureIntoNewSink(
             engine, [] { return std::make_unique<PictureSink>(); }, control, [] {})
      .first->Take();
}

CaptureResult CapturePageToFile(CaptureEngine& engine, const std::string& path, ImageFormat format,
                                const CaptureControl& control, int jpeg_quality) {
  const auto check_size = [&engine, &control, format] {
    // The picture of one element is known only once it is measured; the
    // sink refuses its size as it begins, still before any tile is drawn.
    if (!control.element_selector.empty()) return;
    const PageMetrics size = engine.Measure();
    const int scale = std::max(1, engine.DeviceScale());
    // Only the format's limits matter here; a side beyond INT_MAX is
    // refused as the drawing begins (PictureSide).
    const auto device = [scale](int css) {
      return int(std::min<int64_t>(DevicePixels(css, scale), INT_MAX));
    };
    CheckImageSize(device(size.scroll_width), device(size.scroll_height), format);
  };
  return CaptureIntoNewSink(
             engine, [&] { return OpenImageFile(path, format, jpeg_quality); }, control, check_size)
      .second;
}

}  // namespace orvantis
