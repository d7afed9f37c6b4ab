#include "capture/page_capture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/memory_budget.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "capture/background_writer.h"
#include "capture/capture_session.h"
#include "capture/picture_sink.h"
#include "capture/tile_bands.h"

namespace orvantis {

namespace {

// Successive tiles overlap by the scroll bar width plus this much, so a
// scroll bar or a fixed edge never ends up in the picture between tiles.
constexpr int kTileOverlap = 24;

struct Grid {
  int step_x = 0;
  int step_y = 0;
  // The last scroll positions, as measured before stepping.
  int max_left = 0;
  int max_top = 0;
  // Bounds on the tiles per row and column, so a page that grows while it is
  // scrolled cannot keep the capture going.
  int64_t column_limit = 0;
  int64_t row_limit = 0;
};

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

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

Grid PlanGrid(const PageMetrics& m) {
  Grid grid;
  grid.step_x = m.visible_width - m.scrollbar_width - kTileOverlap;
  grid.step_y = m.visible_height - m.scrollbar_width - kTileOverlap;
  if (grid.step_x < 1 || grid.step_y < 1) throw Error(texts::kViewTooSmall);

  // A classic (not overlaid) vertical scroll bar narrows the page area, so
  // the last left is further right than the visible width suggests; a page
  // wider than that area also has a horizontal bar of the same thickness.
  // Guessing these too large costs one scroll that does not move; too small
  // would leave the page's last columns or rows under a scroll bar.
  const int content_width = m.visible_width - m.scrollbar_width;
  const int horizontal_bar = m.scroll_width > content_width ? m.scrollbar_width : 0;
  const int content_height = m.visible_height - horizontal_bar;
  grid.max_left = std::max(0, m.scroll_width - content_width);
  grid.max_top = std::max(0, m.scroll_height - content_height);

  grid.column_limit = CeilDiv(m.scroll_width, grid.step_x) + 2;
  grid.row_limit = CeilDiv(m.scroll_height, grid.step_y) + 2;
  return grid;
}

int ScaledSize(int css_pixels, int scale) {
  const int64_t device_pixels = int64_t(css_pixels) * scale;
  if (device_pixels > INT_MAX) throw Error(texts::kPictureTooLargeForMemory);
  return int(device_pixels);
}

// The position one step further along an axis, kept within int.
int Advance(int position, int step) {
  return int(std::min<int64_t>(int64_t(position) + step, INT_MAX));
}

// Draws one row of tiles, left to right, from `start`. Every position used
// is the one the engine reports, so clamping at the page end is harmless; a
// step that does not move means the page end was reached early.
template <typename Draw>
void DrawRowOfTiles(Engine& engine, const Grid& grid, const ScrollPosition& start, Draw&& draw) {
  ScrollPosition cell = start;
  for (int64_t columns = 1;; ++columns) {
    draw(cell);
    if (cell.left >= grid.max_left || columns >= grid.column_limit) return;
    const ScrollPosition next = engine.ScrollTo(Advance(cell.left, grid.step_x), start.top);
    if (next.left <= cell.left) return;
    cell = next;
  }
}

// A watched page changed itself while it was drawn: the drawing is void.
struct WatchedPageChanged {};

// Draws the grid of tiles into `sink`; the caller holds the session. With
// `watched`, throws WatchedPageChanged as soon as the page is seen to have
// changed itself (after each tile, and a frame after the last).
void DrawPageInto(Engine& engine, ImageSink& sink, const CaptureControl& control,
                  bool watched = false) {
  ScrollPosition row = engine.ScrollTo(0, 0);
  const PageMetrics metrics = engine.Measure();
  CheckMetrics(metrics);
  const int scale = engine.DeviceScale();
  if (scale < 1) throw Error(FormatText(texts::kBadScale, {{"scale", std::to_string(scale)}}));
  const Grid grid = PlanGrid(metrics);
  const int width = ScaledSize(metrics.scroll_width, scale);
  const int height = ScaledSize(metrics.scroll_height, scale);

  // A row of tiles covers the visible height.
  const int band_height = ScaledSize(metrics.visible_height, scale);
  // What drawing holds at once, and room for the rest of the program.
  constexpr uint64_t kHeadroom = uint64_t(32) << 20;
  CheckMemoryFor(CaptureWorkingBytes(metrics, scale) + kHeadroom);
  sink.Begin(width, height);
  BackgroundWriter writer(sink);
  TileBands bands(writer, width, height, band_height);

  const int64_t planned =
      (CeilDiv(grid.max_left, grid.step_x) + 1) * (CeilDiv(grid.max_top, grid.step_y) + 1);
  int64_t done = 0;
  const auto draw = [&](const ScrollPosition& at) {
    if (control.check_stop) control.check_stop();
    writer.ThrowIfFailed();
    bands.Put(engine.DrawVisible(), int64_t(at.left) * scale, int64_t(at.top) * scale);
    if (watched && engine.PageChanged()) throw WatchedPageChanged();
    ++done;
    if (control.on_progress) control.on_progress(done, std::max(planned, done));
  };

  for (int64_t rows = 1;; ++rows) {
    // A row of tiles starts here; it is the last one when it reaches the end.
    const bool last_row = row.top >= grid.max_top || rows >= grid.row_limit;
    bands.StartRowAt(int64_t(row.top) * scale);
    DrawRowOfTiles(engine, grid, row, draw);
    if (last_row) break;
    const ScrollPosition next = engine.ScrollTo(0, Advance(row.top, grid.step_y));
    if (next.top <= row.top) break;
    row = next;
  }
  // The grid is done; what the page does about the last position shows
  // after a frame.
  if (watched) {
    engine.WaitForRendering();
    if (engine.PageChanged()) throw WatchedPageChanged();
  }
  bands.FinishAll();
  writer.Finish();
}

// A capture into a sink that `open` makes for it (a std::unique_ptr to an
// ImageSink), returned finished; `check_size` is called before drawing. A
// page that looks still is drawn at once and kept when it stayed still;
// else, or when it changed, the page is settled first and drawn into a new
// sink (the first one is dropped unfinished).
template <typename OpenSink, typename CheckSize>
auto CaptureIntoNewSink(Engine& engine, OpenSink open, const CaptureControl& control,
                        CheckSize check_size) {
  CaptureSession session(engine, control.page_after);
  // Refused at once when already too large, and again on the page as it
  // will be drawn: with an inner scroll area at its whole height, settled.
  check_size();
  if (session.PrepareWatched(control.check_stop)) {
    check_size();
    try {
      auto sink = open();
      DrawPageInto(engine, *sink, control, true);
      return sink;
    } catch (const WatchedPageChanged&) {
      session.StartOver();
      session.Prepare(control.check_stop);
    }
  }
  check_size();
  auto sink = open();
  DrawPageInto(engine, *sink, control);
  return sink;
}

}  // namespace

uint64_t CaptureWorkingBytes(const PageMetrics& metrics, int scale) {
  scale = std::max(1, scale);
  const auto device = [scale](int css) {
    return uint64_t(std::clamp<int64_t>(int64_t(css) * scale, 1, INT_MAX));
  };
  const uint64_t band_rows =
      std::min(device(metrics.scroll_height), device(metrics.visible_height));
  const uint64_t band_bytes =
      uint64_t(Bitmap24::StrideFor(int(device(metrics.scroll_width)))) * band_rows;
  const uint64_t view_width = device(metrics.visible_width) + 2 * kViewInset;
  const uint64_t view_height = device(metrics.visible_height) + 2 * kViewInset;
  // The engine's picture has 4 bytes a pixel, ours 3 and rows padded to 4.
  const uint64_t view_bytes =
      view_width * view_height * 4 + uint64_t(Bitmap24::StrideFor(int(view_width))) * view_height;
  return BackgroundWriter::PeakBandBytes(band_bytes) + band_bytes + view_bytes;
}

void CapturePageInto(Engine& engine, ImageSink& sink, const CaptureControl& control) {
  CaptureSession session(engine, control.page_after);
  session.Prepare(control.check_stop);
  DrawPageInto(engine, sink, control);
}

Bitmap24 CapturePage(Engine& engine, const CaptureControl& control) {
  return CaptureIntoNewSink(
             engine, [] { return std::make_unique<PictureSink>(); }, control, [] {})
      ->Take();
}

void CapturePageToFile(Engine& engine, const std::string& path, ImageFormat format,
                       const CaptureControl& control, int jpeg_quality) {
  const auto check_size = [&engine, format] {
    const PageMetrics size = engine.Measure();
    const int scale = std::max(1, engine.DeviceScale());
    const auto device = [scale](int css) {
      return int(std::min<int64_t>(int64_t(css) * scale, INT_MAX));
    };
    CheckImageSize(device(size.scroll_width), device(size.scroll_height), format);
  };
  CaptureIntoNewSink(
      engine, [&] { return OpenImageFile(path, format, jpeg_quality); }, control, check_size);
}

}  // namespace orvantis
