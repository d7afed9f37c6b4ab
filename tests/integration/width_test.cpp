// The simulated width: the fixed choices, the width dialog and its field.
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/startup_settings.h"
#include "base/text_values.h"
#include "base/view_size.h"
#include "integration/gui_harness.h"
#include "ui/width_dialog.h"

namespace orvantis::testing {
namespace {

// Sends a key press and release to `window`, which hands them to its focus
// widget as it does with keys from the keyboard.
void SendKey(Gtk::Window& window, guint keyval, guint state = 0) {
  GdkWindow* target = window.get_window()->gobj();
  GdkDisplay* display = gdk_window_get_display(target);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 keycode = 0;
  guint8 group = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    // X key codes fit 8 bits and groups count from 0 to 3.
    keycode = guint16(keys[0].keycode);
    group = guint8(keys[0].group);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    event->key.group = group;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// Gives `window` the keyboard focus as a window manager would; without one
// no window ever gets it, and focus moves between controls misbehave.
void GiveKeyboardFocus(Gtk::Window& window) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = TRUE;
  GdkDisplay* display = window.get_display()->gobj();
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Answers every opening of the width dialog with `step`, run from an idle
// callback once the dialog is shown. A step that leaves the dialog open
// fails the test and the dialog is cancelled, so the test cannot hang.
class WidthDialogAnswer {
 public:
  explicit WidthDialogAnswer(std::function<void(TForm3&)> step) : step_(std::move(step)) {
    g_width_dialog_shown = [this](TForm3& dialog) {
      Glib::signal_idle().connect_once([this, &dialog] {
        ++openings_;
        int responses = 0;
        sigc::connection counter =
            dialog.signal_response().connect([&responses](int) { ++responses; });
        step_(dialog);
        counter.disconnect();
        if (responses == 0) {
          ADD_FAILURE() << "the width dialog was left open";
          dialog.response(TForm3::kResultCancel);
        }
      });
    };
  }
  ~WidthDialogAnswer() { g_width_dialog_shown = nullptr; }
  int openings() const { return openings_; }

 private:
  std::function<void(TForm3&)> step_;
  int openings_ = 0;
};

// Types `text` into the field as a paste would, then presses "确定".
std::function<void(TForm3&)> Enter(std::string text) {
  return [text](TForm3& dialog) {
    dialog.Edit1.set_text(text);
    dialog.Button1.clicked();
  };
}

// The main window with its width dialog, started over an empty configuration.
struct WidthWindow {
  WidthWindow() { form->SetWidthDialog(&dialog); }

  // Waits until the browser area, the view and the page have `width`.
  ::testing::AssertionResult Reaches(int width) {
    const bool laid_out = RunUntil([&] {
      return form->ScrollBox1.get_allocated_width() == width &&
             form->engine().widget().get_allocated_width() == ViewWidthFor(width);
    });
    if (!laid_out) {
      return ::testing::AssertionFailure()
             << "browser area " << form->ScrollBox1.get_allocated_width() << ", view "
             << form->engine().widget().get_allocated_width() << ", wanted " << width;
    }
    const std::string inner = std::to_string(ViewWidthFor(width));
    std::string seen;
    // The new size reaches the web process a little later.
    if (!RunUntil(
            [&] { return (seen = form->engine().EvaluateScript("window.innerWidth")) == inner; })) {
      return ::testing::AssertionFailure() << "page innerWidth " << seen << ", wanted " << inner;
    }
    return ::testing::AssertionSuccess();
  }

  void SelectCustom() { form->ComboBox1.set_active(kCustomWidthIndex); }

  TempDir config;
  RunningForm form{config.path()};
  TForm3 dialog{form.form()};
};

int FixedWidth(int index) { return *IntegerValue(kWidthChoices[index]); }

class FixedWidthChoice : public ::testing::TestWithParam<int> {};

TEST_P(FixedWidthChoice, AppliesItsWidthAndThePageReflows) {
  const int index = GetParam();
  WidthWindow window;
  // Come from another choice, so the first one is a change too.
  window.form->ComboBox1.set_active((index + 1) % kCustomWidthIndex);
  window.form->ComboBox1.set_active(index);
  const int width = FixedWidth(index);
  EXPECT_TRUE(window.Reaches(width));
  EXPECT_EQ(window.form->simulated_width(), width);
  EXPECT_EQ(window.form->StatusText(), "当模拟屏幕宽度：" + std::to_string(width) + "像素");
}

INSTANTIATE_TEST_SUITE_P(AllFixed, FixedWidthChoice, ::testing::Range(0, kCustomWidthIndex));

TEST(WidthChoice, ArrowKeyThroughTheClosedListApplies) {
  WidthWindow window;
  window.form->ComboBox1.grab_focus();
  SendKey(window.form.form(), GDK_KEY_Down);
  EXPECT_EQ(window.form->ComboBox1.get_active_row_number(), 1);
  EXPECT_TRUE(window.Reaches(1024));
  EXPECT_EQ(window.form->StatusText(), "当模拟屏幕宽度：1024像素");
}

struct CustomCase {
  const char* typed;
  int width;            // applied width; 0 when the width stays
  const char* message;  // the message box's text, or nullptr
  int message_type;
};

class CustomWidthChoice : public ::testing::TestWithParam<CustomCase> {};

TEST_P(CustomWidthChoice, AppliesOrRefusesTheTypedWidth) {
  const CustomCase& c = GetParam();
  WidthWindow window;
  WidthDialogAnswer answer(Enter(c.typed));
  MessageBoxRecorder boxes;
  window.SelectCustom();
  EXPECT_EQ(answer.openings(), 1);
  EXPECT_EQ(window.form->ComboBox1.get_active_text(), "自定义");
  if (c.width) {
    EXPECT_TRUE(window.Reaches(c.width));
    EXPECT_EQ(window.form->StatusText(), std::string("当模拟屏幕宽度：") + c.typed + "像素");
    EXPECT_TRUE(boxes.texts().empty());
  } else {
    EXPECT_TRUE(window.Reaches(1400));
    EXPECT_EQ(window.form->simulated_width(), 1400);
    EXPECT_EQ(window.form->StatusText(), "当模拟屏幕宽度：1400像素");
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], c.message);
    EXPECT_EQ(boxes.types()[0], c.message_type);
    EXPECT_EQ(boxes.titles()[0], "Orvantis");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CustomWidthChoice,
    ::testing::Values(CustomCase{"20", 20, nullptr, 0}, CustomCase{"2000", 2000, nullptr, 0},
                      CustomCase{"0100", 100, nullptr, 0},
                      CustomCase{"19", 0, "请输入恰当的屏幕宽度（像素）！", Gtk::MESSAGE_INFO},
                      CustomCase{"2001", 0, "请输入恰当的屏幕宽度（像素）！", Gtk::MESSAGE_INFO},
                      CustomCase{"12ab", 0, "'12ab' is not a valid integer value.",
                                 Gtk::MESSAGE_ERROR}));

class CustomWidthDismissed : public ::testing::TestWithParam<bool> {};

TEST_P(CustomWidthDismissed, KeepsTheWidthAndShowsCustomInTheList) {
  const bool by_title_bar = GetParam();
  WidthWindow window;
  window.form->ComboBox1.set_active(2);
  ASSERT_TRUE(window.Reaches(800));
  WidthDialogAnswer answer([by_title_bar](TForm3& dialog) {
    dialog.Edit1.set_text("500");
    if (by_title_bar) {
      GdkEventAny event{};
      event.type = GDK_DELETE;
      event.window = dialog.get_window()->gobj();
      dialog.event(reinterpret_cast<GdkEvent*>(&event));
    } else {
      dialog.Button2.clicked();
    }
  });
  MessageBoxRecorder boxes;
  window.SelectCustom();
  EXPECT_EQ(answer.openings(), 1);
  EXPECT_FALSE(window.dialog.get_visible());
  EXPECT_EQ(window.form->ComboBox1.get_active_text(), "自定义");
  EXPECT_EQ(window.form->StatusText(), "当模拟屏幕宽度：800像素");
  EXPECT_TRUE(window.Reaches(800));
  EXPECT_TRUE(boxes.texts().empty());
  // The custom choice is not restored by the next start.
  ASSERT_TRUE(window.form->FormClose());
  EXPECT_EQ(ReadBytes(window.config.File("Varnelo.ini")), "[ScreenWidth]\r\nDefault=7\r\n");
}

INSTANTIATE_TEST_SUITE_P(CancelOrTitleBar, CustomWidthDismissed, ::testing::Bool());

// Picked from the open list, the custom choice closes the list first: an open
// list keeps the pointer, and the dialog could not be used.
TEST(WidthChoice, CustomPickedFromTheOpenListClosesItBeforeAsking) {
  WidthWindow window;
  window.form->ComboBox1.popup();
  ASSERT_TRUE(RunUntil([&] { return window.form->ComboBox1.property_popup_shown().get_value(); }));
  bool list_open_while_asking = true;
  WidthDialogAnswer answer([&](TForm3& dialog) {
    list_open_while_asking = window.form->ComboBox1.property_popup_shown().get_value();
    dialog.Edit1.set_text("600");
    dialog.Button1.clicked();
  });
  window.SelectCustom();
  EXPECT_EQ(answer.openings(), 1);
  EXPECT_FALSE(list_open_while_asking);
  EXPECT_TRUE(window.Reaches(600));
}

// The dialog over two openings: its look, its keys, where it opens and where
// the focus goes.
TEST(WidthDialog, KeysFocusAndPlaceAcrossOpenings) {
  WidthWindow window;
  TForm3& dialog = window.dialog;
  EXPECT_EQ(dialog.get_title(), "Orvantis");
  EXPECT_EQ(dialog.Label1.get_text(), "请输入屏幕宽度：");
  EXPECT_EQ(dialog.Button1.get_label(), "确定");
  EXPECT_EQ(dialog.Button2.get_label(), "取消");
  EXPECT_FALSE(dialog.get_resizable());
  EXPECT_EQ(dialog.get_transient_for(), &window.form.form());

  WidthDialogAnswer answer([&](TForm3& d) {
    GiveKeyboardFocus(d);
    if (answer.openings() == 1) {
      // Opens centred over the main window, about the designed size.
      int fx = 0, fy = 0, x = 0, y = 0;
      window.form->get_window()->get_origin(fx, fy);
      d.get_window()->get_origin(x, y);
      const int w = d.get_allocated_width();
      const int h = d.get_allocated_height();
      EXPECT_NEAR(w, 242, 10);
      EXPECT_NEAR(h, 91, 10);
      const int centre_x = fx + window.form->get_allocated_width() / 2;
      const int centre_y = fy + window.form->get_allocated_height() / 2;
      EXPECT_NEAR(x + w / 2, centre_x, 2);
      EXPECT_NEAR(y + h / 2, centre_y, 2);
      EXPECT_EQ(d.get_focus(), &d.Edit1);

      Gtk::Clipboard::get()->set_text("999");
      const std::vector<std::pair<guint, guint>> keys = {
          {GDK_KEY_1, 0},
          {GDK_KEY_a, 0},
          {GDK_KEY_KP_5, 0},
          {GDK_KEY_space, 0},
          {GDK_KEY_period, 0},
          {GDK_KEY_minus, 0},
          {GDK_KEY_v, GDK_CONTROL_MASK},  // a typed control character
          {GDK_KEY_BackSpace, 0},
          {GDK_KEY_Home, 0},
          {GDK_KEY_7, 0},
          {GDK_KEY_Delete, 0},
          {GDK_KEY_End, 0},
          {GDK_KEY_Insert, GDK_SHIFT_MASK}};
      for (auto [keyval, state] : keys) SendKey(d, keyval, state);
      // Pasting finishes in the main loop.
      EXPECT_TRUE(RunUntil([&] { return d.Edit1.get_text() == "7999"; }, 5000))
          << "field after typing: '" << d.Edit1.get_text() << "'";
      // Neither Enter in the field nor Esc anywhere answers the dialog.
      int responses = 0;
      sigc::connection counter = d.signal_response().connect([&responses](int) { ++responses; });
      SendKey(d, GDK_KEY_Return);
      SendKey(d, GDK_KEY_Escape);
      SendKey(d, GDK_KEY_Tab);
      EXPECT_EQ(d.get_focus(), &d.Button2) << "Tab passes";
      SendKey(d, GDK_KEY_Escape);
      RunFor(100);
      counter.disconnect();
      EXPECT_EQ(responses, 0) << "Enter in the field or Esc answered the dialog";
      d.move(30, 40);
      RunUntil(
          [&] {
            int px = 0, py = 0;
            d.get_position(px, py);
            return px == 30 && py == 40;
          },
          2000);
      // Enter presses the focused button only: 取消.
      SendKey(d, GDK_KEY_Return);
    } else {
      int x = 0, y = 0;
      d.get_position(x, y);
      EXPECT_EQ(x, 30);
      EXPECT_EQ(y, 40);
      EXPECT_EQ(d.get_focus(), &d.Button2);
      EXPECT_EQ(d.Edit1.get_text(), "7999");
      SendKey(d, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
      int start = 0, end = 0;
      EXPECT_TRUE(d.get_focus() == &d.Edit1 && d.Edit1.get_selection_bounds(start, end) &&
                  start == 0 && end == 4)
          << "the field's text was not selected with the focus";
      for (guint keyval : {GDK_KEY_6, GDK_KEY_4, GDK_KEY_0}) SendKey(d, keyval);
      SendKey(d, GDK_KEY_Tab);
      SendKey(d, GDK_KEY_Tab);
      EXPECT_EQ(d.get_focus(), &d.Button1);
      SendKey(d, GDK_KEY_Return);
    }
  });

  MessageBoxRecorder boxes;
  window.SelectCustom();
  ASSERT_EQ(answer.openings(), 1);
  EXPECT_EQ(window.form->StatusText(), "当模拟屏幕宽度：1400像素");
  window.form->ComboBox1.set_active(3);
  window.SelectCustom();
  ASSERT_EQ(answer.openings(), 2);
  EXPECT_TRUE(window.Reaches(640));
  EXPECT_EQ(window.form->StatusText(), "当模拟屏幕宽度：640像素");
  EXPECT_TRUE(boxes.texts().empty());
}

}  // namespace
}  // namespace orvantis::testing
