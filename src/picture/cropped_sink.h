#pragma once

#include "base/bitmap24.h"
#include "picture/image_sink.h"
#include "picture/picture_masks.h"

namespace orvantis {

// Passes on to `inner` only the rectangle `part` of the picture it is given:
// the rows above and below it are dropped as they arrive, and of the rest
// only its columns are copied on, a band at a time. The inner sink is begun
// with the part's size. `part` must lie within the picture Begin is given.
class CroppedSink final : public ImageSink {
 public:
  CroppedSink(ImageSink& inner, const PictureMask& part) : inner_(inner), part_(part) {}

  void SetMasks(const std::vector<PictureMask>& masks) override { inner_.SetMasks(masks); }
  void Begin(int width, int height) override;
  void WriteRows(const Bitmap24& band, int count) override;
  void Finish() override { inner_.Finish(); }

 private:
  ImageSink& inner_;
  PictureMask part_;
  int next_row_ = 0;  // of the whole picture
  Bitmap24 rows_{1, 1};
};

}  // namespace orvantis
