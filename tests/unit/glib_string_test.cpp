#include "base/glib_string.h"

#include <gtest/gtest.h>

namespace orvantis {
namespace {

// The sanitizer build of this test reports a string that is not freed.
TEST(TakeGlibString, CopiesAndFreesAndTakesNullAsEmpty) {
  EXPECT_EQ(TakeGlibString(g_strdup("地址 a")), "地址 a");
  EXPECT_EQ(TakeGlibString(nullptr), "");
}

}  // namespace
}  // namespace orvantis
