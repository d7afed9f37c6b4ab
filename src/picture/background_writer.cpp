#include "picture/background_writer.h"

#include <utility>

namespace orvantis {

namespace {

// Finished bands kept for reuse; two cover the usual alternation.
constexpr size_t kSpareBands = 2;

}  // namespace

BackgroundWriter::BackgroundWriter(ImageSink& sink) : sink_(sink), thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() { Stop(/*drop_queued=*/true); }

void BackgroundWriter::Stop(bool drop_queued) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    if (drop_queued) queue_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;  // closing with nothing left to write
    Band band = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      sink_.WriteRows(band.pixels, band.count);
    } catch (...) {
      lock.lock();
      error_ = std::current_exception();
      queue_.clear();
      changed_.notify_all();
      return;
    }
    lock.lock();
    if (spares_.size() < kSpareBands) spares_.push_back(std::move(band.pixels));
    changed_.notify_all();
  }
}

Bitmap24 BackgroundWriter::TakeBuffer(int width, int height) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!spares_.empty()) {
      Bitmap24 spare = std::move(spares_.back());
      spares_.pop_back();
      if (spare.width() == width && spare.height() == height) return spare;
    }
  }
  return Bitmap24(width, height);
}

void BackgroundWriter::Write(Bitmap24 band, int count) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kQueuedBands || error_; });
  if (error_) std::rethrow_exception(error_);
  queue_.push_back({std::move(band), count});
  lock.unlock();
  changed_.notify_all();
}

void BackgroundWriter::ThrowIfFailed() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (error_) std::rethrow_exception(error_);
}

void BackgroundWriter::Finish() {
  Stop(/*drop_queued=*/false);
  if (error_) std::rethrow_exception(error_);
  sink_.Finish();
}

}  // namespace orvantis
