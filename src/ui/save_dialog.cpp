/*
 * Asks where to save a picture and remembers the answer for the next time. Execute builds a new
 * dialog on each call and seeds it from file_name_ and filter_. Both are written back only after
 * an accepted, non-empty choice, so a cancel keeps the earlier path and filter.
 */
#include "ui/save_dialog.h"

#include <glib.h>

#include <array>
#include <string>

#include "base/glib_string.h"
#include "base/texts.h"
#include "picture/save_format.h"

namespace orvantis {

namespace {}  // namespace

bool SaveDialog::Execute(Gtk::Window& owner) {
  Gtk::FileChooserDialog dialog(owner, texts::kSaveDialogTitle, Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button(texts::kCancelButton, Gtk::RESPONSE_CANCEL);
  dialog.add_button(texts::kSaveButton, Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  dialog.set_do_overwrite_confirmation(false);
  dialog.set_local_only(true);

  // Same order as kImageFormats, so one index, filter_ included, picks both a filter and its
  // format.
  std::array<Glib::RefPtr<Gtk::FileFilter>, kImageFormats.size()> filters;
  for (size_t i = 0; i < kImageFormats.size(); ++i) {
    filters[i] = Gtk::FileFilter::create();
    filters[i]->set_name(kImageFormats[i].dialog_pattern);
    filters[i]->add_pattern(kImageFormats[i].dialog_pattern);
    dialog.add_filter(filters[i]);
  }
  dialog.set_filter(filters[filter_]);

  if (!file_name_.empty()) {
    // /pics/a.png opens the folder /pics with a.png in the name field, set as text because the
    // file need not exist.
    dialog.set_current_folder(TakeGlibString(g_path_get_dirname(file_name_.c_str())));
    dialog.set_current_name(TakeGlibString(g_path_get_basename(file_name_.c_str())));
  }

  if (g_save_dialog_shown) {
    dialog.signal_show().connect([&dialog] { g_save_dialog_shown(dialog); });
  }
  if (dialog.run() != Gtk::RESPONSE_ACCEPT) return false;
  std::string chosen = dialog.get_filename();
  if (chosen.empty()) return false;

  // The filter proposed at opening stands if the dialog reports none of these.
  size_t index = filter_;
  for (size_t i = 0; i < filters.size(); ++i) {
    if (dialog.get_filter() == filters[i]) index = i;
  }
  // The typed extension may decide another format than the filter's; the
  // next opening then proposes that format's filter.
  const SaveTarget target = ChooseSaveTarget(chosen, kImageFormats[index].format);
  for (size_t i = 0; i < kImageFormats.size(); ++i) {
    if (kImageFormats[i].format == target.format) filter_ = i;
  }
  file_name_ = target.path;
  return true;
}

}  // namespace orvantis
