// Integration tests run the real window and WebKit under an X server
// (xvfb-run), each test in its own process.
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "browser/webkit_engine.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  Gtk::Main kit(argc, argv);
  orvantis::EnableWebProcessSandbox();
  return RUN_ALL_TESTS();
}
