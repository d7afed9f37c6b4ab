#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

namespace orvantis {

// The width dialog: asks for a simulated screen width in pixels. One object
// lives for the whole run, so the field keeps the last text, the focus
// returns to the control that had it and the dialog opens where it was last.
// Neither button is a default or cancel button: Esc does nothing and Enter
// presses only a focused button.
class TForm3 : public Gtk::Dialog {
 public:
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;

  // The dialog stays over `owner` and opens centred on it the first time.
  explicit TForm3(Gtk::Window& owner);
  ~TForm3() override;
  TForm3(const TForm3&) = delete;
  TForm3& operator=(const TForm3&) = delete;

  void FormCreate();
  // Runs the dialog modally. kResultOk for "确定", kResultCancel for "取消"
  // and for a close by the title bar.
  int ShowModal();

  // Typed characters other than digits and backspace are discarded; keys
  // that only move or edit (arrows, Delete, Tab, Shift+Insert) pass.
  // Returns true when the key is discarded.
  bool Edit1KeyPress(GdkEventKey* event);

  Gtk::Label Label1;
  Gtk::Entry Edit1;
  Gtk::Button Button2;
  Gtk::Button Button1;

 private:
  void BuildLayout();

  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL};
  Glib::RefPtr<Gtk::CssProvider> css_;
  Gtk::Widget* focus_on_open_ = nullptr;
  std::optional<std::pair<int, int>> last_position_;
};

// The program's width dialog, while it exists.
inline TForm3* Form3 = nullptr;

// Called each time the width dialog is shown, for tests that answer it. The
// program itself never sets it.
inline std::function<void(TForm3& dialog)> g_width_dialog_shown;

// A width to apply and the label the status text shows for it.
struct WidthChoice {
  int width = 0;
  std::string label;
};

// Asks for a width with `dialog`. An out-of-range width is refused with a
// message over `owner`; a text that is no integer throws Error. nullopt when
// nothing is to change.
std::optional<WidthChoice> AskCustomWidth(TForm3& dialog, Gtk::Window& owner);

// What selecting list item `index` (text `text`) asks for: a fixed choice
// at once, the custom one through `dialog` (nothing without one).
std::optional<WidthChoice> WidthForSelection(int index, const std::string& text, TForm3* dialog,
                                             Gtk::Window& owner);

}  // namespace orvantis
