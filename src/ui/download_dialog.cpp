/*
 * Runs a modal save chooser and returns the accepted path, blocking the caller until the user
 * answers.
 */
#include "ui/download_dialog.h"

#include <glib.h>

#include "base/texts.h"

namespace orvantis {

std::optional<std::string> AskDownloadDestination(Gtk::Window& owner,
                                                  const std::string& safe_name) {
  Gtk::FileChooserDialog dialog(owner, texts::kDownloadDialogTitle, Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button(texts::kCancelButton, Gtk::RESPONSE_CANCEL);
  dialog.add_button(texts::kSaveButton, Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  // Never replace a file on a page's behalf without the user's word.
  dialog.set_do_overwrite_confirmation(true);
  // Limits the choice to local files, which get_filename can express as a path.
  dialog.set_local_only(true);
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  dialog.set_current_folder(folder != nullptr ? folder : g_get_home_dir());
  dialog.set_current_name(safe_name);
  // Connected before run(), which shows the dialog; the reference stays valid because the dialog
  // lives until this function returns.
  if (g_download_dialog_shown) {
    dialog.signal_show().connect([&dialog] { g_download_dialog_shown(dialog); });
  }
  if (dialog.run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
  std::string chosen = dialog.get_filename();
  // An accepted answer without a file name counts as a cancel.
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

}  // namespace orvantis
