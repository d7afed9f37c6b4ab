// The program as the desktop sees it: its icon.
#include <gtest/gtest.h>
#include <gtkmm/icontheme.h>

#include "base/program_files.h"
#include "integration/gui_harness.h"

namespace orvantis::testing {
namespace {

// The window names its icon, and the icon theme finds and draws it, here in
// the build tree as in an installed tree.
TEST(Desktop, WindowShowsTheProgramsIcon) {
  TempDir config;
  RunningForm form(config.path());
  EXPECT_EQ(form->get_icon_name(), kApplicationId);
  EXPECT_STREQ(gtk_window_get_default_icon_name(), kApplicationId);
  auto theme = Gtk::IconTheme::get_for_screen(form->get_screen());
  ASSERT_TRUE(theme->has_icon(kApplicationId));
  Glib::RefPtr<Gdk::Pixbuf> drawn = theme->load_icon(kApplicationId, 48);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->get_width(), 48);
  EXPECT_EQ(drawn->get_height(), 48);
}

}  // namespace
}  // namespace orvantis::testing
