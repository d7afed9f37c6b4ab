// The window's save dialog: which format a typed name gets under each filter.
#include "picture/save_format.h"

#include <gtest/gtest.h>

namespace orvantis {
namespace {

TEST(SaveFormatTest, ATypedFormatsExtensionDecidesElseTheFilter) {
  struct Case {
    const char* typed;
    ImageFormat filter;
    const char* path;
    ImageFormat format;
  };
  const Case cases[] = {
      // A known extension wins over any filter, in any case.
      {"/d/x.png", ImageFormat::kBmp, "/d/x.png", ImageFormat::kPng},
      {"/d/x.PNG", ImageFormat::kJpeg, "/d/x.PNG", ImageFormat::kPng},
      {"/d/x.jpeg", ImageFormat::kPng, "/d/x.jpeg", ImageFormat::kJpeg},
      {"/d/x.Jpg", ImageFormat::kBmp, "/d/x.Jpg", ImageFormat::kJpeg},
      {"/d/x.bmp", ImageFormat::kPng, "/d/x.bmp", ImageFormat::kBmp},
      {"/d/x.bmp", ImageFormat::kBmp, "/d/x.bmp", ImageFormat::kBmp},
      // No extension, or none a format has: the filter's, added.
      {"/d/x", ImageFormat::kBmp, "/d/x.bmp", ImageFormat::kBmp},
      {"/d/x", ImageFormat::kJpeg, "/d/x.jpg", ImageFormat::kJpeg},
      {"/d/report.v2", ImageFormat::kPng, "/d/report.v2.png", ImageFormat::kPng},
      {"/d/x.gif", ImageFormat::kBmp, "/d/x.gif.bmp", ImageFormat::kBmp},
      {"/d/x.", ImageFormat::kPng, "/d/x.png", ImageFormat::kPng},
      // A folder's dot is not the name's, nor is a hidden file's first one.
      {"/d.png/x", ImageFormat::kBmp, "/d.png/x.bmp", ImageFormat::kBmp},
      {"/d/.png", ImageFormat::kJpeg, "/d/.png.jpg", ImageFormat::kJpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " under filter " + std::to_string(int(c.filter)));
    const SaveTarget target = ChooseSaveTarget(c.typed, c.filter);
    EXPECT_EQ(target.path, c.path);
    EXPECT_EQ(target.format, c.format);
  }
}

}  // namespace
}  // namespace orvantis
