// The main window's keyboard shortcuts.
#include "ui/main_window.h"

namespace orvantis {

namespace {

// A click as the mouse gives it: only on a button that takes input.
void ClickIfSensitive(Gtk::ToolButton& button) {
  if (button.is_sensitive()) g_signal_emit_by_name(button.gobj(), "clicked");
}

}  // namespace

bool TForm1::on_key_press_event(GdkEventKey* event) {
  const std::optional<WindowCommand> command = CommandForKey(event->keyval, event->state);
  // While a capture runs, Esc is the only key that does anything.
  if (busy_) {
    if (command == WindowCommand::kEscape) RunCommand(*command);
    return true;
  }
  if (!command) return Gtk::Window::on_key_press_event(event);
  RunCommand(*command);
  // The page may use Esc too (to close its own pop-ups).
  return *command == WindowCommand::kEscape ? Gtk::Window::on_key_press_event(event) : true;
}

void TForm1::RunCommand(WindowCommand command) {
  switch (command) {
    case WindowCommand::kFocusAddress:
      if (!busy_) FocusAddressField();
      break;
    case WindowCommand::kBack:
      ClickIfSensitive(BtnBack);
      break;
    case WindowCommand::kForward:
      ClickIfSensitive(BtnPrior);
      break;
    case WindowCommand::kRefresh:
      ClickIfSensitive(ToolButton5);
      break;
    case WindowCommand::kHome:
      ClickIfSensitive(BtnHome);
      break;
    case WindowCommand::kCapture:
      ClickIfSensitive(BtnToPic);
      break;
    case WindowCommand::kEscape:
      if (busy_) {
        CaptureProgress1.RequestCancel();
      } else {
        WebBrowser1.Stop();
      }
      break;
  }
}

void TForm1::FocusAddressField() {
  Gtk::Entry& field = *CmbURL.get_entry();
  field.grab_focus();
  field.select_region(0, -1);
}

}  // namespace orvantis
