/*
 * Bands circle between two threads: the caller fills and queues them, the writing thread passes
 * each to the sink and returns it for reuse, and a sink's exception travels back through the
 * queue.
 */
#include "picture/background_writer.h"

#include <exception>
#include <optional>
#include <utility>

namespace orvantis {

BackgroundWriter::BackgroundWriter(ImageSink& sink) : sink_(sink), thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  bands_.Stop();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::Run() {
  while (std::optional<Band> band = bands_.Pop()) {
    try {
      sink_.WriteRows(band->pixels, band->count);
    } catch (...) {
      bands_.Fail(std::current_exception());
      return;
    }
    bands_.Return(std::move(*band));
  }
}

Bitmap24 BackgroundWriter::TakeBuffer(int width, int height) {
  while (std::optional<Band> written = bands_.TakeReturned()) {
    // A spare of another size is dropped here, not put back.
    if (written->pixels.width() == width && written->pixels.height() == height) {
      return std::move(written->pixels);
    }
  }
  return Bitmap24(width, height);
}

void BackgroundWriter::Write(Bitmap24 band, int count) { bands_.Push({std::move(band), count}); }

void BackgroundWriter::ThrowIfFailed() { bands_.ThrowIfFailed(); }

void BackgroundWriter::Finish() {
  bands_.Close();
  if (thread_.joinable()) thread_.join();
  // Checked before the sink is finished, so a picture with a failed band is not completed.
  bands_.ThrowIfFailed();
  sink_.Finish();
}

}  // namespace orvantis
