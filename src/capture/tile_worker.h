#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "base/bounded_queue.h"
#include "browser/capture_engine.h"
#include "capture/tile_bands.h"

namespace orvantis {

// Makes drawn views into tiles and puts them into the bands on a thread of
// its own, in the order given, so that the engine draws the next view while
// the last one is converted and copied. At most kViewsWaiting views wait or
// are being made into tiles; Put blocks beyond that, so the engine's
// pictures held at once stay bounded. The views are released on the calling
// thread, which drew them.
class TileWorker {
 public:
  static constexpr size_t kViewsWaiting = 1;

  // Starts the thread; `bands` outlives this object and is used only
  // through it until Finish.
  explicit TileWorker(TileBands& bands);
  // Drops what waits and stops the thread (the capture failed or stopped).
  ~TileWorker();
  TileWorker(const TileWorker&) = delete;
  TileWorker& operator=(const TileWorker&) = delete;

  // Queue TileBands::StartRowAt and TileBands::Put, the latter with the tile
  // of `view`. Throw the error of an earlier call that failed.
  void StartRowAt(int64_t top);
  void Put(std::unique_ptr<DrawnView> view, int64_t x, int64_t y);
  // Waits until everything queued is done and stops the thread, so the
  // bands are the caller's again. Throws the first error.
  void Finish();

 private:
  // A row start travels with the view after it, so that starting a row
  // never waits for the tile before it.
  struct Job {
    std::optional<int64_t> row_top;
    std::unique_ptr<DrawnView> view;  // null: only a row start
    int64_t x = 0;
    int64_t y = 0;
  };

  void Run();
  void Queue(Job job);
  // Releases, on this thread, the views the worker is done with.
  void ReleaseDone();

  TileBands& bands_;
  BoundedQueue<Job> jobs_{kViewsWaiting};
  std::optional<int64_t> row_top_;  // a row start not yet queued
  // Last: it starts taking jobs as soon as it is made.
  std::thread thread_;
};

}  // namespace orvantis
