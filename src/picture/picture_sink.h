#pragma once

#include <optional>

#include "base/bitmap24.h"
#include "picture/image_sink.h"

namespace orvantis {

// Keeps the picture in memory, for callers that want the whole of it.
class PictureSink final : public ImageSink {
 public:
  // Throws Error when the picture does not fit in memory.
  void Begin(int width, int height) override;
  void WriteRows(const Bitmap24& band, int count) override;
  void Finish() override {}

  // The picture after Finish; rows never written are white.
  Bitmap24 Take();

 private:
  std::optional<Bitmap24> picture_;
  int next_row_ = 0;
};

}  // namespace orvantis
