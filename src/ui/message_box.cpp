#include "ui/message_box.h"

#include <exception>

#include "base/error_text.h"
#include "base/startup_settings.h"
#include "base/texts.h"

namespace orvantis {

namespace {

void ShowMessageBox(Gtk::Window& owner, Gtk::MessageType type, const std::string& text) {
  Gtk::MessageDialog dialog(owner, text, /*use_markup=*/false, type, Gtk::BUTTONS_OK,
                            /*modal=*/true);
  dialog.set_title(texts::kApplicationTitle);
  if (g_message_box_shown) {
    dialog.signal_show().connect([&dialog, text] { g_message_box_shown(dialog, text); });
  }
  dialog.run();
}

}  // namespace

void ShowInformation(Gtk::Window& owner, const std::string& text) {
  ShowMessageBox(owner, Gtk::MESSAGE_INFO, text);
}

void ShowErrorReport(Gtk::Window& owner, const std::string& failure_text) {
  ShowMessageBox(owner, Gtk::MESSAGE_ERROR, ErrorReportText(failure_text));
}

void RunReportingErrors(Gtk::Window& owner, const std::function<void()>& handler) {
  std::string failure;
  try {
    handler();
    return;
  } catch (const std::bad_alloc&) {
    failure = texts::kOutOfMemory;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  ShowErrorReport(owner, failure);
}

}  // namespace orvantis
