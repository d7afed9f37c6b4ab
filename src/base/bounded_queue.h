#pragma once

// The one queue between two threads of the program: a producer hands items
// to a consumer, at most `capacity` of them in flight (pushed and not yet
// handed back), so what the two hold at once stays bounded however slow the
// other side is. The consumer hands each item back when done with it, for
// the producer to reuse (a buffer) or to release on its own thread (a view
// of the engine). Either side may fail; the other side's next call throws
// that failure. Used by the tile worker, the background writer and the
// comparison's row prefetcher, each with a thread of its own.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace orvantis {

template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Producer: waits until fewer than `capacity` items are in flight, then
  // queues `item`. Throws a failure handed over with Fail. Returns false,
  // dropping nothing but `item`, once the queue is stopped.
  bool Push(T item) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return in_flight_ < capacity_ || failure_ || stopped_; });
    if (failure_) std::rethrow_exception(failure_);
    if (stopped_) return false;
    queued_.push_back(std::move(item));
    ++in_flight_;
    lock.unlock();
    changed_.notify_all();
    return true;
  }

  // Producer: nothing more comes; Pop answers nullopt once the queue is empty.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

  // Consumer: the next item, waiting for one. The items queued before a
  // failure come first, then the failure is thrown. nullopt once closed and
  // empty, or stopped.
  std::optional<T> Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !queued_.empty() || closed_ || failure_ || stopped_; });
    if (stopped_) return std::nullopt;
    if (queued_.empty()) {
      if (failure_) std::rethrow_exception(failure_);
      return std::nullopt;
    }
    T item = std::move(queued_.front());
    queued_.pop_front();
    return item;
  }

  // Consumer: hands back an item it is done with (TakeReturned); it no
  // longer counts as in flight.
  void Return(T item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      returned_.push_back(std::move(item));
      if (in_flight_ > 0) --in_flight_;
    }
    changed_.notify_all();
  }

  // Producer: an item the consumer handed back, oldest first, or nullopt.
  std::optional<T> TakeReturned() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (returned_.empty()) return std::nullopt;
    T item = std::move(returned_.front());
    returned_.pop_front();
    return item;
  }

  // Either side: the other side's next Push, Pop or ThrowIfFailed throws
  // `failure` (the first one handed over is kept).
  void Fail(std::exception_ptr failure) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::move(failure);
    }
    changed_.notify_all();
  }

  // Throws a failure handed over with Fail, if any.
  void ThrowIfFailed() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }

  // Ends the exchange at once (the work is abandoned): Push and Pop return
  // at once, doing nothing. The items still queued or handed back stay
  // here, released with the queue by its owner.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> queued_;
  std::deque<T> returned_;
  size_t in_flight_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace orvantis
