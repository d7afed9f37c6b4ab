#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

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
  struct Job {
    DrawnView* view;  // null: a row of tiles starts at `y`
    int64_t x;
    int64_t y;
  };

  void Run();
  void Queue(const Job& job, std::unique_lock<std::mutex>& lock);
  // Releases the views the thread is done with; with the lock held.
  void ReleaseDone();
  void Stop();

  TileBands& bands_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  // Views queued and not yet released, oldest first; the first `done_` of
  // them are made into tiles.
  std::deque<std::unique_ptr<DrawnView>> views_;
  size_t done_ = 0;
  bool busy_ = false;  // the thread is doing a job it has taken
  bool closing_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace orvantis
