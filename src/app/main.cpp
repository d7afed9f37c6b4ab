// Program entry: `orvantis capture ...` and `orvantis compare ...` run those
// commands without a window; otherwise the main window, then the message
// loop until it closes.
#include <glib.h>
#include <glibmm/miscutils.h>
#include <gtkmm/application.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "base/config_paths.h"
#include "base/program_files.h"
#include "base/startup_settings.h"
#include "base/texts.h"
#include "browser/webkit_engine.h"
#include "command/capture/capture_command.h"
#include "command/compare/compare_command.h"
#include "ui/main_window.h"
#include "ui/width_dialog.h"

namespace {

// --help and --version of the window program. Returns the exit status when
// the program is to end here, or -1 to go on to the window.
int HandleProgramOptions(int argc, char** argv) {
  gboolean version = FALSE;
  const GOptionEntry entries[] = {
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, orvantis::texts::kCliHelpVersion, nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  g_autoptr(GOptionContext) context = g_option_context_new(nullptr);
  g_option_context_set_summary(context, orvantis::texts::kWindowSummary);
  g_option_context_add_main_entries(context, entries, nullptr);
  // Other arguments are the toolkit's or stray; the window ignores them.
  g_option_context_set_ignore_unknown_options(context, TRUE);
  // Asking for help prints it and ends the program inside the parser.
  const gboolean parsed = g_option_context_parse(context, &argc, &argv, nullptr);
  if (parsed && version) {
    std::printf("orvantis %s\n", ORVANTIS_VERSION);
    return 0;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // The locale's encoding is what arguments not in UTF-8 are read in; the
  // toolkit sets the same locale when it starts.
  std::setlocale(LC_ALL, "");
  if (argc > 1 && std::strcmp(argv[1], "capture") == 0) {
    return orvantis::RunCaptureCommand(argc, argv);
  }
  if (argc > 1 && std::strcmp(argv[1], "compare") == 0) {
    return orvantis::RunCompareCommand(argc, argv);
  }
  if (const int status = HandleProgramOptions(argc, argv); status >= 0) return status;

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
  form.CloseOnTerminationSignals();
  return application->run(form, argc, argv);
}
