#include "ui/message_box.h"

#include <gtkmm/image.h>

#include <exception>

#include "base/error_text.h"
#include "base/startup_settings.h"
#include "base/texts.h"
#include "capture/page_capture.h"

namespace orvantis {

namespace {

constexpr const char* kInformationIcon = "dialog-information";
constexpr const char* kErrorIcon = "dialog-error";

void ShowMessageBox(Gtk::Window& owner, Gtk::MessageType type, const std::string& text) {
  // The button is ours, so it reads the same whatever the locale.
  Gtk::MessageDialog dialog(owner, text, /*use_markup=*/false, type, Gtk::BUTTONS_NONE,
                            /*modal=*/true);
  dialog.add_button(texts::kOkButton, Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  dialog.set_title(texts::kApplicationTitle);
  // The toolkit no longer shows the type's icon by itself; it tells the
  // program's own checks from the error report at a glance.
  Gtk::Image icon;
  icon.set_from_icon_name(type == Gtk::MESSAGE_ERROR ? kErrorIcon : kInformationIcon,
                          Gtk::ICON_SIZE_DIALOG);
  icon.show();
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  dialog.set_image(icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  // Setting an image makes the type "other"; screen readers read the type.
  dialog.property_message_type() = type;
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
  } catch (const CaptureCancelled&) {
    // A stop on request is no failure.
    return;
  } catch (const std::bad_alloc&) {
    failure = texts::kOutOfMemory;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  ShowErrorReport(owner, failure);
}

}  // namespace orvantis
