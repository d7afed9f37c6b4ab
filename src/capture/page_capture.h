#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bitmap24.h"
#include "base/error.h"
#include "browser/capture_engine.h"
#include "capture/capture_session.h"
#include "picture/image_file.h"
#include "picture/image_sink.h"

namespace orvantis {

// Thrown when a capture was stopped on request (the user's cancel, the
// program closing). It is no failure to report; the caller stays quiet.
class CaptureCancelled : public Error {
 public:
  CaptureCancelled() : Error("") {}
};

// How a running capture reports its progress, is stopped and leaves the
// page. All are optional.
struct CaptureControl {
  // Called after each tile with the tiles drawn so far and the tiles planned.
  std::function<void(int64_t tiles_done, int64_t tiles_planned)> on_progress;
  // Called before each tile. Stops the capture by throwing: CaptureCancelled
  // for a stop on request, Error with its reason for a failure.
  std::function<void()> check_stop;
  // Discarded only when the caller loads another page straight after.
  PageAfterCapture page_after = PageAfterCapture::kRestored;
  // CSS selectors of the elements whose boxes the picture records as its
  // masks (CaptureResult::masks, ImageSink::SetMasks); none records none.
  std::vector<std::string> mask_selectors = {};
  // When given, the picture is only the border box of the first element
  // matching this selector, `element_padding` CSS pixels larger each way and
  // clipped to the page: all of it, laid out whole when it sits in a box
  // that scrolls. Fails naming the selector when no element matches.
  std::string element_selector = {};
  int element_padding = 0;
};

// Where a capture's time went, in microseconds of the monotonic clock. The
// parts never overlap, so their sum is at most the capture's whole time.
struct CaptureTimings {
  // Measuring, an inner scroll area unrolled, the settle pass when one ran,
  // the page held still; again before a redrawing.
  int64_t prepare_us = 0;
  // Scrolling and drawing the tiles, each made into a tile and copied into
  // its band on a thread of its own while the next is drawn, the bands
  // handed to the writer thread (whose encoding overlaps them); both
  // drawings when there were two.
  int64_t tiles_us = 0;
  // After the last tile: the writer's last bands encoded and written, the
  // file finished and put in place.
  int64_t finish_us = 0;
};

// What a capture drew and wrote.
struct CaptureResult {
  // The picture's size in device pixels, as the sink was begun with: the
  // page as drawn (an inner scroll area unrolled, lazy content loaded), which
  // may be larger than it was when first shown.
  int width = 0;
  int height = 0;
  // Tiles drawn into that picture.
  int64_t tiles = 0;
  // Whether an inner scroll area was laid out at its whole height.
  bool unrolled = false;
  // Whether a settle pass ran before the drawing (else the page looked
  // still and was drawn at once while watched).
  bool settled = false;
  // Whether a page that looked still changed itself while drawn, so it was
  // settled and drawn again.
  bool redrawn = false;
  CaptureTimings timings;
  // With CaptureControl::mask_selectors: the masks recorded, in the
  // picture's pixels, clipped to it.
  bool masks_recorded = false;
  std::vector<PictureMask> masks = {};
};

// Scrolls the shown page through a grid of positions, draws the visible view
// at each and joins the tiles into one picture of the whole page, in device
// pixels, which goes to `sink` as it is drawn. First prepares the page from
// its top (CaptureSession::Prepare: lazy content loaded, an inner scroll area
// unrolled, fixed and sticky parts placed once, scroll handlers and
// animations held still); however it ends (finished, failed or stopped), the
// page is put back as it was and shown from its top edge again, unless
// `control.page_after` discards it. The grid is drawn in rows of tiles, top
// to bottom, each row left to right; the steps advance by the visible size
// less the scroll bar width less 24 pixels, so successive tiles overlap;
// stepping goes on in each direction until the last scroll position (as
// measured at the start) has been drawn, so every page is covered to its
// last row and column.
//
// The sink is begun before the first tile (so it can refuse the size before
// anything is drawn) and gets each band of rows once the next row of tiles
// starts below it, on a thread of its own, while the next tiles are drawn;
// the engine is only called from the calling thread. Memory holds a few
// bands, never the whole picture. The sink is finished after the last tile
// only when everything succeeded.
//
// The boxes of the elements to mask and the part to keep are measured once
// the picture's size is known, on the page as prepared and drawn.
//
// Throws Error when a measurement is unusable, the view is too small to step,
// what drawing holds at once does not fit in the memory the process can
// actually get (checked before the sink begins, CheckMemoryFor), the engine
// or the sink fails; CaptureCancelled when stopped on request.
CaptureResult CapturePageInto(CaptureEngine& engine, ImageSink& sink,
                              const CaptureControl& control = {});

// The memory a capture of a page measured as `metrics` at device `scale`
// holds at once besides the program itself: the bands in the writer's hands,
// the drawn view in the engine's and in our format, the BMP writer's band
// in file order. It does not grow with the page's height. A capture checks
// it (CheckMemoryFor, with room for the rest of the program) before it
// draws anything.
uint64_t CaptureWorkingBytes(const PageMetrics& metrics, int scale);

// CapturePageInto a picture in memory, whose size is the picture's. Also throws Error when the
// picture does not fit in the memory the process can get (checked before drawing).
Bitmap24 CapturePage(CaptureEngine& engine, const CaptureControl& control = {});

// Captures the shown page into a file at `path` in `format` (OpenImageFile).
// A page the format cannot hold is refused before any tile is drawn and
// before any file exists (the picture of one element, whose size is known
// only once measured, before any tile is drawn); a BMP also when the disk has no room for it. As
// CapturePageInto, it ends with the page shown from its top edge, also when
// refused (unless discarded). Throws Error as CapturePageInto does; `path` is then as it was.
// `jpeg_quality` (1 to 100) applies to JPEG only. Returns what was written.
CaptureResult CapturePageToFile(CaptureEngine& engine, const std::string& path, ImageFormat format,
                                const CaptureControl& control = {},
                                int jpeg_quality = kJpegQuality);

}  // namespace orvantis
