#pragma once

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>

#include <cstddef>
#include <functional>
#include <string>

#include "picture/image_formats.h"

namespace orvantis {

// The save dialog of the capture: a filter for each format, in the order of
// kImageFormats ("*.bmp", "*.jpg", "*.png"), the first chosen at first. One
// object lives for the whole run and remembers the last chosen file name and
// filter, which the next opening proposes; a cancelled dialog changes
// neither. Replacing an existing file is not asked about.
class SaveDialog {
 public:
  // Runs the dialog modally over `owner`; true when the user confirmed.
  bool Execute(Gtk::Window& owner);

  // The chosen format: the typed name's extension when it names a format,
  // else the chosen filter's (ChooseSaveTarget).
  ImageFormat format() const { return kImageFormats[filter_].format; }
  // The chosen file's full path. A name typed without a format's extension
  // gets the chosen format's extension.
  const std::string& file_name() const { return file_name_; }

 private:
  size_t filter_ = 0;  // in kImageFormats
  std::string file_name_;
};

// Called with each save dialog as it is shown, for tests that answer it.
// The program itself never sets it.
inline std::function<void(Gtk::FileChooserDialog& dialog)> g_save_dialog_shown;

}  // namespace orvantis
