#include "capture/tile_worker.h"

#include <utility>

namespace orvantis {

TileWorker::TileWorker(TileBands& bands) : bands_(bands), thread_([this] { Run(); }) {}

TileWorker::~TileWorker() { Stop(); }

void TileWorker::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void TileWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty() || closing_; });
    if (jobs_.empty()) return;  // closing with nothing left to do
    const Job job = jobs_.front();
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      if (job.view) {
        bands_.Put(job.view->TakeTile(), job.x, job.y);
      } else {
        bands_.StartRowAt(job.y);
      }
    } catch (...) {
      lock.lock();
      error_ = std::current_exception();
      jobs_.clear();
      busy_ = false;
      changed_.notify_all();
      return;
    }
    lock.lock();
    busy_ = false;
    if (job.view) ++done_;
    changed_.notify_all();
  }
}

void TileWorker::ReleaseDone() {
  for (; done_ > 0; --done_) views_.pop_front();
}

void TileWorker::Queue(const Job& job, std::unique_lock<std::mutex>& lock) {
  if (error_) std::rethrow_exception(error_);
  jobs_.push_back(job);
  lock.unlock();
  changed_.notify_all();
}

void TileWorker::StartRowAt(int64_t top) {
  std::unique_lock<std::mutex> lock(mutex_);
  ReleaseDone();
  Queue({nullptr, 0, top}, lock);
}

void TileWorker::Put(std::unique_ptr<DrawnView> view, int64_t x, int64_t y) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return views_.size() - done_ < kViewsWaiting || error_; });
  ReleaseDone();
  if (error_) std::rethrow_exception(error_);
  views_.push_back(std::move(view));
  Queue({views_.back().get(), x, y}, lock);
}

void TileWorker::Finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (jobs_.empty() && !busy_) || error_; });
    ReleaseDone();
    if (error_) std::rethrow_exception(error_);
  }
  Stop();
}

}  // namespace orvantis
