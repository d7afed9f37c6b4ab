/*
 * Passes jobs to one thread that alone touches the bands, and takes finished jobs back so their
 * views are destroyed by the caller. A row start is held until the next view, row start or Finish
 * sends it.
 */
#include "capture/tile_worker.h"

#include <exception>
#include <utility>

namespace orvantis {

TileWorker::TileWorker(TileBands& bands) : bands_(bands), thread_([this] { Run(); }) {}

TileWorker::~TileWorker() {
  jobs_.Stop();
  // After Finish the thread is already joined.
  if (thread_.joinable()) thread_.join();
}

void TileWorker::Run() {
  while (std::optional<Job> job = jobs_.Pop()) {
    try {
      // The row start goes first, as Put places the tile relative to the band's current top.
      if (job->row_top) bands_.StartRowAt(*job->row_top);
      if (job->view) bands_.Put(job->view->TakeTile(), job->x, job->y);
    } catch (...) {
      jobs_.Fail(std::current_exception());
      jobs_.Return(std::move(*job));
      return;
    }
    jobs_.Return(std::move(*job));
  }
}

void TileWorker::ReleaseDone() {
  while (jobs_.TakeReturned()) {
  }
}

void TileWorker::Queue(Job job) {
  ReleaseDone();
  jobs_.Push(std::move(job));
  // The view before it is done now (the queue holds one): release it
  // before the engine draws the next.
  ReleaseDone();
}

void TileWorker::StartRowAt(int64_t top) {
  jobs_.ThrowIfFailed();
  // A row without views still needs its start queued, before the new one replaces it.
  if (row_top_) Queue({row_top_, nullptr, 0, 0});
  row_top_ = top;
}

void TileWorker::Put(std::unique_ptr<DrawnView> view, int64_t x, int64_t y) {
  Queue({std::exchange(row_top_, std::nullopt), std::move(view), x, y});
}

void TileWorker::Finish() {
  if (row_top_) Queue({std::exchange(row_top_, std::nullopt), nullptr, 0, 0});
  jobs_.Close();
  if (thread_.joinable()) thread_.join();
  // Views are released before the throw, so an error does not skip it.
  ReleaseDone();
  jobs_.ThrowIfFailed();
}

}  // namespace orvantis
