#pragma once

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

namespace orvantis {

// The save dialog of the capture: three filters, "*.bmp" (index 1), "*.jpg"
// (index 2) and "*.png" (index 3), the ImageFormat values. One object lives for the whole run and
// remembers the last chosen file name and filter, which the next opening proposes; a cancelled
// dialog changes neither. Replacing an existing file is not asked about.
class SaveDialog {
 public:
  // Runs the dialog modally over `owner`; true when the user confirmed.
  bool Execute(Gtk::Window& owner);

  // The chosen format as a filter index counted from 1: the typed name's
  // extension when it names a format, else the chosen filter
  // (ChooseSaveTarget).
  int filter_index() const { return filter_index_; }
  // The chosen file's full path. A name typed without a format's extension
  // gets the chosen filter's extension.
  const std::string& file_name() const { return file_name_; }

 private:
  int filter_index_ = 1;
  std::string file_name_;
};

// Called with each save dialog as it is shown, for tests that answer it.
// The program itself never sets it.
inline std::function<void(Gtk::FileChooserDialog& dialog)> g_save_dialog_shown;

}  // namespace orvantis
