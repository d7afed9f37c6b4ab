// The queue between two threads: it must hold no more than its capacity in
// flight, hand items back in order, pass a failure either way (after the
// items queued before it), and let either side give up without a hang.
#include "base/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvantis {
namespace {

TEST(BoundedQueue, HoldsAtMostItsCapacityInFlightAndHandsItemsBack) {
  BoundedQueue<int> queue(2);
  ASSERT_TRUE(queue.Push(1));
  ASSERT_TRUE(queue.Push(2));
  std::atomic<bool> third_pushed{false};
  std::thread producer([&] {
    queue.Push(3);
    third_pushed = true;
  });
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  settle();
  EXPECT_FALSE(third_pushed) << "two in flight: no room";
  // Taken by the consumer is still in flight until it is handed back.
  EXPECT_EQ(queue.Pop(), 1);
  settle();
  EXPECT_FALSE(third_pushed);
  queue.Return(10);
  producer.join();
  EXPECT_TRUE(third_pushed);

  queue.Close();
  EXPECT_EQ(queue.Pop(), 2);
  queue.Return(20);
  EXPECT_EQ(queue.Pop(), 3);
  queue.Return(30);
  EXPECT_EQ(queue.Pop(), std::nullopt) << "closed and empty";
  for (int expected : {10, 20, 30}) EXPECT_EQ(queue.TakeReturned(), expected);
  EXPECT_EQ(queue.TakeReturned(), std::nullopt);
}

TEST(BoundedQueue, AFailureReachesTheOtherSide) {
  {
    SCOPED_TRACE("the producer fails: the items before it come first");
    BoundedQueue<std::string> queue(4);
    queue.Push("a");
    queue.Push("b");
    queue.Fail(std::make_exception_ptr(std::runtime_error("decoding failed")));
    EXPECT_EQ(queue.Pop(), "a");
    EXPECT_EQ(queue.Pop(), "b");
    EXPECT_THROW(
        {
          try {
            queue.Pop();
          } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "decoding failed");
            throw;
          }
        },
        std::runtime_error);
  }
  {
    SCOPED_TRACE("the consumer fails while the producer waits for room");
    BoundedQueue<int> queue(1);
    queue.Push(1);
    std::thread consumer([&] {
      queue.Pop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      queue.Fail(std::make_exception_ptr(std::runtime_error("disk full")));
    });
    EXPECT_THROW(queue.Push(2), std::runtime_error);
    EXPECT_THROW(queue.ThrowIfFailed(), std::runtime_error);
    consumer.join();
  }
}

TEST(BoundedQueue, StoppingReleasesBothSides) {
  BoundedQueue<int> full(1);
  full.Push(1);
  std::thread producer([&] { EXPECT_FALSE(full.Push(2)); });
  BoundedQueue<int> empty(1);
  std::thread consumer([&] { EXPECT_EQ(empty.Pop(), std::nullopt); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  full.Stop();
  empty.Stop();
  producer.join();
  consumer.join();
}

}  // namespace
}  // namespace orvantis
