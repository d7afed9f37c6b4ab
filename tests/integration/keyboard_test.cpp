// Keyboard shortcuts, names for screen readers, and the message boxes'
// icons and buttons.
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/image.h>

#include <clocale>
#include <map>
#include <string>
#include <vector>

#include "base/texts.h"
#include "integration/gui_harness.h"
#include "ui/message_box.h"
#include "ui/save_dialog.h"

namespace orvantis::testing {
namespace {

std::string FieldText(TForm1& form) { return form.CmbURL.get_entry()->get_text().raw(); }

// Two local pages and a configuration whose start page is "one", so a RunningForm over it begins
// with that page. Both directories are members, built before the constructor's body runs, which is
// why the body can already call Uri() and File(). They must outlive the form that reads from them.
struct Pages {
  Pages() {
    for (const char* name : {"one", "two"}) {
      WriteBytes(dir.File(std::string(name) + ".html"),
                 std::string("<title>") + name + "</title><p>" + name + "</p>");
    }
    WriteBytes(config.File("Varnelo.ini"), "[FirstPage]\r\nFirstPage=" + Uri("one") + "\r\n");
  }
  std::string Uri(const std::string& name) const { return FileUri(dir.File(name + ".html")); }
  TempDir dir;
  TempDir config;
};

// One row of the shortcut table. The state holds modifier masks joined with |, and 0 means the key
// alone.
struct KeyCase {
  const char* name;
  guint key;
  guint state;
  const char* button;  // the button whose click the key gives; null: the address field
};

// GoogleTest finds this through the argument's type and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class Shortcut : public ::testing::TestWithParam<KeyCase> {};

// Each shortcut clicks its button and no other (so it runs the button's own
// handler), and only while that button takes input; the focus shortcuts
// put the caret in the address field with its text selected.
TEST_P(Shortcut, DoesWhatItsButtonDoes) {
  const KeyCase& c = GetParam();
  Pages pages;
  RunningForm form(pages.config.path());
  // A second page after the start page puts "one" behind and nothing ahead, so each case starts
  // from a real history.
  ASSERT_TRUE(form.Load(pages.Uri("two")));
  const std::map<std::string, Gtk::ToolButton*> buttons = {
      {"back", &form->BtnBack}, {"forward", &form->BtnPrior}, {"refresh", &form->ToolButton5},
      {"home", &form->BtnHome}, {"capture", &form->BtnToPic}, {"about", &form->ToolButton1}};
  std::map<std::string, int> clicks;
  for (const auto& [name, button] : buttons) {
    // A structured binding cannot be captured directly in C++17, so the name is copied into a
    // capture of its own. The entry in the map appears with the first click, which is why an empty
    // map means that no button was clicked.
    button->signal_clicked().connect([&clicks, name = name] { ++clicks[name]; });
  }
  int save_dialogs = 0;
  g_save_dialog_shown = [&save_dialogs](Gtk::FileChooserDialog& dialog) {
    ++save_dialogs;
    // The answer is posted as an idle callback, so it is given when the main loop next turns and
    // not from inside the hook. Without an answer the capture case would wait on its dialog.
    Glib::signal_idle().connect_once([&dialog] { dialog.response(Gtk::RESPONSE_CANCEL); });
  };
  form->CmbURL.get_entry()->set_text("typed");
  // The focus starts in the web view, so the address field can only have it later if the shortcut
  // moved it there.
  form->engine().widget().grab_focus();

  if (c.button) {
    Gtk::ToolButton& target = *buttons.at(c.button);
    // The insensitive half runs first, while the map is still empty. Forward has no page ahead, so
    // the later set_sensitive(true) is also what lets its case click at all.
    target.set_sensitive(false);
    PressKey(form.form(), c.key, c.state);
    EXPECT_TRUE(clicks.empty()) << "a button that takes no input was clicked";
    target.set_sensitive(true);
    PressKey(form.form(), c.key, c.state);
    // Comparing the whole map checks the count and the other buttons at once: for AltLeft it must
    // be exactly {"back": 1}, so a second click or a click elsewhere fails.
    EXPECT_EQ(clicks, (std::map<std::string, int>{{c.button, 1}}));
    // The save dialog shows that the capture button's own handler ran and not only the counter
    // connected above. The other buttons must open none.
    EXPECT_EQ(save_dialogs, std::string(c.button) == "capture" ? 1 : 0);
  } else {
    PressKey(form.form(), c.key, c.state);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(form->get_focus(), form->CmbURL.get_entry());
    int start = 0;
    int end = 0;
    // This gives false when nothing is selected. "typed" has five characters, so a full selection
    // runs from 0 to 5.
    EXPECT_TRUE(form->CmbURL.get_entry()->get_selection_bounds(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
  }
  // The hook is global and refers to a local counter, so it has to be cleared before the test
  // returns. The checks since it was set are EXPECT_ ones, which do not leave the function early.
  g_save_dialog_shown = nullptr;
}

// The last argument turns each name into a test name suffix, as in
// Keys/Shortcut.DoesWhatItsButtonDoes/CtrlL. Names must therefore be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, Shortcut,
    ::testing::Values(
        KeyCase{"CtrlL", GDK_KEY_l, GDK_CONTROL_MASK, nullptr},
        KeyCase{"AltD", GDK_KEY_d, GDK_MOD1_MASK, nullptr}, KeyCase{"F6", GDK_KEY_F6, 0, nullptr},
        KeyCase{"AltLeft", GDK_KEY_Left, GDK_MOD1_MASK, "back"},
        KeyCase{"AltRight", GDK_KEY_Right, GDK_MOD1_MASK, "forward"},
        KeyCase{"F5", GDK_KEY_F5, 0, "refresh"},
        KeyCase{"CtrlR", GDK_KEY_r, GDK_CONTROL_MASK, "refresh"},
        // Caps Lock changes neither the letter nor the command.
        KeyCase{"CtrlRWithCapsLock", GDK_KEY_R, GDK_CONTROL_MASK | GDK_LOCK_MASK, "refresh"},
        KeyCase{"AltHome", GDK_KEY_Home, GDK_MOD1_MASK, "home"},
        KeyCase{"CtrlShiftS", GDK_KEY_S, GDK_CONTROL_MASK | GDK_SHIFT_MASK, "capture"}),
    [](const auto& test) { return std::string(test.param.name); });

// Keys that are no shortcut still reach the focused control, and a
// shortcut's key with other modifiers is no shortcut.
TEST(Keyboard, OtherKeysReachTheFocusedControl) {
  Pages pages;
  RunningForm form(pages.config.path());
  int refreshes = 0;
  form->ToolButton5.signal_clicked().connect([&refreshes] { ++refreshes; });
  Gtk::Entry& field = *form->CmbURL.get_entry();
  field.set_text("");
  // Text typed by the keys below can only land in the field while it has the focus.
  field.grab_focus();
  PressKey(form.form(), GDK_KEY_r);
  PressKey(form.form(), GDK_KEY_R, GDK_SHIFT_MASK);
  // Ctrl+R with Alt added must neither refresh nor type a letter, so the field ends as "rR" from
  // the two presses before it.
  PressKey(form.form(), GDK_KEY_r, GDK_CONTROL_MASK | GDK_MOD1_MASK);
  EXPECT_EQ(FieldText(form.form()), "rR");
  EXPECT_EQ(refreshes, 0);
}

// Back and forward by keyboard walk the real history.
TEST(Keyboard, AltArrowsWalkTheHistory) {
  Pages pages;
  RunningForm form(pages.config.path());
  ASSERT_TRUE(form.Load(pages.Uri("two")));
  PressKey(form.form(), GDK_KEY_Left, GDK_MOD1_MASK);
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_EQ(form->engine().LocationURL(), pages.Uri("one"));
  // The button's state may follow the end of the load, and a shortcut does nothing while its
  // button is insensitive, so the test waits before pressing.
  ASSERT_TRUE(RunUntil([&] { return form->BtnPrior.is_sensitive(); }));
  PressKey(form.form(), GDK_KEY_Right, GDK_MOD1_MASK);
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_EQ(form->engine().LocationURL(), pages.Uri("two"));
}

// Every control a user can reach has a name a screen reader can read out,
// and none keeps the toolkit's English "Menu".
TEST(Accessibility, EveryControlHasAName) {
  Pages pages;
  RunningForm form(pages.config.path());
  std::vector<std::string> unnamed;
  // The walk calls itself, so it needs a named std::function captured by reference. The path of
  // type names only serves the failure message, to tell where an unnamed control sits.
  std::function<void(GtkWidget*, const std::string&)> visit = [&](GtkWidget* widget,
                                                                  const std::string& path) {
    const std::string here = path + "/" + G_OBJECT_TYPE_NAME(widget);
    const bool control = GTK_IS_BUTTON(widget) || GTK_IS_ENTRY(widget) ||
                         GTK_IS_COMBO_BOX(widget) || gtk_widget_get_can_focus(widget);
    // A hidden control needs no name, but its children are still visited below.
    if (control && gtk_widget_get_visible(widget)) {
      const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
      const std::string text = name ? name : "";
      if (text.empty() || text == "Menu") unnamed.push_back(here + " '" + text + "'");
    }
    if (GTK_IS_CONTAINER(widget)) {
      std::vector<GtkWidget*> children;
      // Unlike gtk_container_foreach, this also reaches internal children, such as the parts of a
      // composite button. The callback is a plain C function pointer and cannot capture, so the
      // list travels through the user data.
      gtk_container_forall(
          GTK_CONTAINER(widget),
          [](GtkWidget* child, gpointer list) {
            static_cast<std::vector<GtkWidget*>*>(list)->push_back(child);
          },
          &children);
      for (GtkWidget* child : children) visit(child, here);
    }
  };
  visit(GTK_WIDGET(form->gobj()), "");
  EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
  // The arrow that opens the home button's menu is a toggle button inside the box that BtnHome
  // holds, and it is found by that type.
  GtkWidget* arrow = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(form->BtnHome.gobj()))),
      [](GtkWidget* child, gpointer found) {
        if (GTK_IS_TOGGLE_BUTTON(child)) *static_cast<GtkWidget**>(found) = child;
      },
      &arrow);
  ASSERT_NE(arrow, nullptr);
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(arrow)), "起始页菜单");
}

// Under a locale without translations, the buttons are still Chinese and
// the icon tells a check from a failure.
class CLocale : public ::testing::Test {
 protected:
  // This runs before the test's body, so the window and dialogs created there are built under the
  // C locale.
  void SetUp() override {
    g_setenv("LANGUAGE", "C", TRUE);
    std::setlocale(LC_ALL, "C");
  }
};

// Keeps the order in which the action area lists its children, which the save dialog test relies
// on. Children that are not buttons are skipped.
std::vector<std::string> ButtonLabels(Gtk::Dialog& dialog) {
  std::vector<std::string> labels;
  for (Gtk::Widget* child : dialog.get_action_area()->get_children()) {
    if (auto* button = dynamic_cast<Gtk::Button*>(child)) labels.push_back(button->get_label());
  }
  return labels;
}

TEST_F(CLocale, MessageBoxesShowTheirIconAndAChineseButton) {
  TempDir config;
  RunningForm form(config.path());
  std::vector<std::string> icons;
  std::vector<std::vector<std::string>> buttons;
  // The box is examined while it is on screen, then answered from an idle callback. A missing or
  // hidden image is recorded as an empty name, so it fails the comparison and the entries still
  // line up with the boxes.
  g_message_box_shown = [&](Gtk::MessageDialog& dialog, const std::string&) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto* image = dynamic_cast<Gtk::Image*>(dialog.get_image());
    G_GNUC_END_IGNORE_DEPRECATIONS
    icons.push_back(image && image->get_visible() ? image->property_icon_name().get_value().raw()
                                                  : "");
    buttons.push_back(ButtonLabels(dialog));
    Glib::signal_idle().connect_once([&dialog] { dialog.response(Gtk::RESPONSE_OK); });
  };
  ShowInformation(form.form(), "check");
  ShowErrorReport(form.form(), "failure");
  g_message_box_shown = nullptr;
  EXPECT_EQ(icons, (std::vector<std::string>{"dialog-information", "dialog-error"}));
  const std::vector<std::string> ok = {"确定"};
  EXPECT_EQ(buttons, (std::vector<std::vector<std::string>>{ok, ok}));
}

TEST_F(CLocale, SaveDialogButtonsAreChinese) {
  TempDir config;
  RunningForm form(config.path());
  std::vector<std::string> labels;
  std::string title;
  g_save_dialog_shown = [&](Gtk::FileChooserDialog& dialog) {
    // Labels and title are copied inside the hook, where the dialog is at hand. Execute then
    // returns false because the answer was Cancel.
    labels = ButtonLabels(dialog);
    title = dialog.get_title();
    Glib::signal_idle().connect_once([&dialog] { dialog.response(Gtk::RESPONSE_CANCEL); });
  };
  SaveDialog dialog;
  EXPECT_FALSE(dialog.Execute(form.form()));
  g_save_dialog_shown = nullptr;
  EXPECT_EQ(labels, (std::vector<std::string>{"取消", "保存"}));
  EXPECT_EQ(title, "另存为");
}

}  // namespace
}  // namespace orvantis::testing
