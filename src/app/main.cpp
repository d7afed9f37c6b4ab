// Program entry: the main window, then the message loop until it closes.
#include <glibmm/miscutils.h>
#include <gtkmm/application.h>

#include "base/config_paths.h"
#include "base/program_files.h"
#include "base/startup_settings.h"
#include "base/texts.h"
#include "browser/webkit_engine.h"
#include "ui/main_window.h"
#include "ui/width_dialog.h"

int main(int argc, char** argv) {
  auto application =
      Gtk::Application::create(orvantis::kApplicationId, Gio::APPLICATION_NON_UNIQUE);
  Glib::set_application_name(orvantis::texts::kApplicationTitle);
  // The entry takes no arguments: a stray one must not become a file to open.
  argc = 1;
  application->register_application();
  orvantis::EnableWebProcessSandbox();

  orvantis::TForm1 form(orvantis::DefaultConfigDirectory());
  orvantis::Form1 = &form;
  form.FormCreate();
  orvantis::TForm3 width_dialog(form);
  orvantis::Form3 = &width_dialog;
  form.SetWidthDialog(&width_dialog);
  return application->run(form, argc, argv);
}
