#pragma once

#include <cstddef>
#include <thread>

#include "base/bitmap24.h"
#include "base/bounded_queue.h"
#include "picture/image_sink.h"

namespace orvantis {

// Passes bands of rows to a sink on a thread of its own, so encoding and
// writing a band overlap with drawing the next tiles and the engine does not
// wait for the encoder. At most kQueuedBands bands wait; Write blocks beyond
// that, so memory stays bounded when the sink is slower than the drawing.
class BackgroundWriter {
 public:
  static constexpr size_t kQueuedBands = 2;

  // Starts the thread. `sink` has been begun and outlives this object.
  explicit BackgroundWriter(ImageSink& sink);
  // Drops the bands not yet written and stops the thread; the sink is left
  // unfinished (the capture failed or was stopped).
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // A band of this size for the caller to fill: one the thread is done with
  // when there is one, else a new one. Its pixels are undefined.
  Bitmap24 TakeBuffer(int width, int height);
  // Queues rows 0 to count - 1 of `band`. Throws the sink's error when an
  // earlier band failed.
  void Write(Bitmap24 band, int count);
  // Throws the sink's error when a band has failed so far; cheap enough to
  // call before every tile, so a full disk stops the drawing early.
  void ThrowIfFailed();
  // Waits until every queued band is written, stops the thread and finishes
  // the sink on the calling thread. Throws the sink's error.
  void Finish();

  // The most bytes of bands this writer and its caller hold at once for
  // bands of `band_bytes`: the caller's band, the queued ones, the one being
  // written and the spares kept for reuse.
  static size_t PeakBandBytes(size_t band_bytes) { return band_bytes * (kQueuedBands + 3); }

 private:
  struct Band {
    Bitmap24 pixels;
    int count;
  };

  void Run();

  ImageSink& sink_;
  // The queued bands and the one being written; written bands come back
  // for reuse.
  BoundedQueue<Band> bands_{kQueuedBands + 1};
  // Last: it starts writing as soon as it is made.
  std::thread thread_;
};

}  // namespace orvantis
