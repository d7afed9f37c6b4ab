#pragma once

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

namespace orvantis {

// Asks where to save a download the user started, proposing `safe_name` in
// the user's download folder (the home folder when there is none). Replacing
// an existing file is asked about first. Returns the chosen path, or
// nullopt when the user cancelled.
std::optional<std::string> AskDownloadDestination(Gtk::Window& owner, const std::string& safe_name);

// Called with each download dialog as it is shown, for tests that answer it.
// The program itself never sets it.
inline std::function<void(Gtk::FileChooserDialog& dialog)> g_download_dialog_shown;

}  // namespace orvantis
