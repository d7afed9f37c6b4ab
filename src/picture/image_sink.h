#pragma once

#include <vector>

#include "base/bitmap24.h"
#include "picture/picture_masks.h"

namespace orvantis {

// Where a picture goes while it is drawn: it arrives as bands of whole rows,
// top to bottom, so a writer never needs the whole picture in memory.
// Calls come in the order Begin, WriteRows..., Finish, all from one thread
// at a time (not necessarily the same one). Failures throw Error with the
// finished text; after a failure nothing more is called.
class ImageSink {
 public:
  virtual ~ImageSink() = default;

  // The picture's masks (picture_masks.h), given before Begin when the
  // picture has any to record; a file's writer stores them with the
  // picture. Others ignore them.
  virtual void SetMasks(const std::vector<PictureMask>& masks) { (void)masks; }
  // The picture's size, before any rows. A sink refuses a size it cannot
  // store here, before the caller has drawn anything.
  virtual void Begin(int width, int height) = 0;
  // The next `count` rows of the picture: rows 0 to count - 1 of `band`,
  // which is as wide as the picture. The band is the caller's again on return.
  virtual void WriteRows(const Bitmap24& band, int count) = 0;
  // After the last row: completes the picture.
  virtual void Finish() = 0;
};

}  // namespace orvantis
