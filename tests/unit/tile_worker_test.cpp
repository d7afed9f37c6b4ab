// Each drawn view is made into a tile on another thread while the engine
// draws the next one. The picture must come out as drawn in one go, the
// views held at once must stay bounded, each view must be released on the
// thread that drew it, and a failure on the other thread must end the
// capture with its own message.
#include "capture/tile_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "browser/forwarding_engine.h"
#include "capture/page_capture.h"
#include "fake_engine.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::ColourAt;
using testing::FakeEngine;
using testing::PixelAt;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

FakeEngine::Options TallPage() {
  FakeEngine::Options options;
  options.page_width = 500;
  options.page_height = 3000;
  options.view_width = 300;
  options.view_height = 200;
  return options;
}

int DrawsOf(const FakeEngine::Options& options) {
  FakeEngine engine(options);
  CapturePage(engine);
  return engine.draw_count();
}

// Wraps the fake's views: each making of a tile waits until the engine has
// drawn the next view (all but the last), so the drawing thread is always
// ahead; it notes the threads and the views alive, and can fail.
class TrackingEngine final : public ForwardingEngine {
 public:
  TrackingEngine(CaptureEngine& inner, int draws, int fail_at)
      : ForwardingEngine(inner), draws_(draws), fail_at_(fail_at) {}

  std::unique_ptr<DrawnView> DrawVisible() override { return Track(inner_.DrawVisible()); }
  DrawnThenScrolled DrawThenScrollTo(int left, int top, bool check) override {
    DrawnThenScrolled done = inner_.DrawThenScrollTo(left, top, check);
    done.view = Track(std::move(done.view));
    return done;
  }

  int most_alive = 0;
  int waited_for_next = 0;  // tiles made while the next view was drawn
  int made_on_drawing_thread = 0;
  int released_elsewhere = 0;

 private:
  std::unique_ptr<DrawnView> Track(std::unique_ptr<DrawnView> drawn) {
    auto view = std::make_unique<TrackedView>(*this, std::move(drawn));
    std::lock_guard<std::mutex> lock(mutex_);
    alive_ = alive_ + 1;
    most_alive = std::max(most_alive, alive_);
    ++drawn_;
    changed_.notify_all();
    return view;
  }

  class TrackedView final : public DrawnView {
   public:
    TrackedView(TrackingEngine& owner, std::unique_ptr<DrawnView> inner)
        : owner_(owner), inner_(std::move(inner)), index_(owner.drawn_ + 1) {}
    ~TrackedView() override {
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      --owner_.alive_;
      if (std::this_thread::get_id() != owner_.drawing_thread_) ++owner_.released_elsewhere;
    }
    Bitmap24 TakeTile() override {
      {
        std::unique_lock<std::mutex> lock(owner_.mutex_);
        if (std::this_thread::get_id() == owner_.drawing_thread_) ++owner_.made_on_drawing_thread;
        // Bounded, and given up after once, so a capture that never draws
        // the next view meanwhile fails instead of hanging.
        if (index_ < owner_.draws_ && !owner_.gave_up_) {
          if (owner_.changed_.wait_for(lock, std::chrono::seconds(10),
                                       [this] { return owner_.drawn_ > index_; })) {
            ++owner_.waited_for_next;
          } else {
            owner_.gave_up_ = true;
          }
        }
        if (index_ == owner_.fail_at_) throw Error("转换失败（测试）");
      }
      return inner_->TakeTile();
    }

   private:
    TrackingEngine& owner_;
    std::unique_ptr<DrawnView> inner_;
    int index_;
  };

  const std::thread::id drawing_thread_ = std::this_thread::get_id();
  const int draws_;
  const int fail_at_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int drawn_ = 0;
  int alive_ = 0;
  bool gave_up_ = false;
};

TEST(TileWorker, MakesTilesWhileTheNextViewIsDrawn) {
  const int draws = DrawsOf(TallPage());
  ASSERT_GT(draws, 20);
  FakeEngine fake(TallPage());
  TrackingEngine engine(fake, draws, 0);
  const Bitmap24 picture = CapturePage(engine);

  ASSERT_EQ(picture.width(), 500);
  ASSERT_EQ(picture.height(), 3000);
  for (int y = 0; y < picture.height(); y += 7) {
    for (int x = 0; x < picture.width(); x += 3) {
      ASSERT_EQ(PixelAt(picture, x, y), ColourAt(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(engine.waited_for_next, draws - 1);
  EXPECT_EQ(engine.made_on_drawing_thread, 0);
  EXPECT_EQ(engine.released_elsewhere, 0);
  EXPECT_LE(engine.most_alive, int(TileWorker::kViewsWaiting) + 1);
}

// A tile that cannot be made, early or as the last one: the capture ends
// with that failure and the target keeps its old content.
TEST(TileWorker, AFailedTileEndsTheCaptureWithItsMessage) {
  const int draws = DrawsOf(TallPage());
  for (const int fail_at : {1, 5, draws}) {
    SCOPED_TRACE(fail_at);
    TempDir dir;
    const std::string path = dir.File("page.png");
    WriteBytes(path, "old content");
    FakeEngine fake(TallPage());
    TrackingEngine engine(fake, draws, fail_at);
    std::string message;
    try {
      CapturePageToFile(engine, path, ImageFormat::kPng);
    } catch (const Error& error) {
      message = error.what();
    }
    EXPECT_EQ(message, "转换失败（测试）");
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"page.png"});
    EXPECT_EQ(engine.released_elsewhere, 0);
    // Nothing is drawn long after the failure: at most the views in flight.
    EXPECT_LE(fake.draw_count(), fail_at + int(TileWorker::kViewsWaiting) + 1);
  }
}

}  // namespace
}  // namespace orvantis
