#include "ui/navigation.h"

#include <gtkmm/liststore.h>

#include <algorithm>

#include "base/address.h"
#include "base/ini_file.h"
#include "base/startup_settings.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "ui/message_box.h"

namespace orvantis {

void NavigateToUserAddress(Engine& engine, const std::string& address) {
  engine.Navigate(AddressToLoad(address));
}

namespace {

// The one text column of a combo box's list.
const Gtk::TreeModelColumnRecord& TextColumns() {
  static const struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(text); }
    Gtk::TreeModelColumn<Glib::ustring> text;
  } columns;
  return columns;
}

}  // namespace

void ShowAddresses(Gtk::ComboBoxText& field, const AddressList& list) {
  // A fresh model, filled before the combo box sees it: a model in use
  // tells its views of every row inserted, which makes a long list slow.
  auto fresh = Gtk::ListStore::create(TextColumns());
  const size_t shown = std::min(list.size(), size_t(kShownAddresses));
  for (size_t i = 0; i < shown; ++i) {
    gtk_list_store_insert_with_values(fresh->gobj(), nullptr, -1, 0, list[i].c_str(), -1);
  }
  field.set_model(fresh);
}

void GoToTypedAddress(Gtk::Window& owner, Gtk::ComboBoxText& addresses, AddressList& list,
                      Engine& engine) {
  Gtk::Entry& field = *addresses.get_entry();
  const Glib::ustring text = field.get_text();
  if (Trimmed(text.raw()).empty()) {
    ShowInformation(owner, texts::kEmptyAddressMessage);
    field.grab_focus();
    return;
  }
  // Prepending changes nothing in the field; the list keeps the text as typed.
  if (list.AddFirstIfNew(text.raw())) {
    addresses.prepend(text);
    auto model = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(addresses.get_model());
    if (model && model->children().size() > size_t(kShownAddresses)) {
      model->erase(--model->children().end());
    }
  }
  NavigateToUserAddress(engine, text.raw());
}

void StoreShownPageAsStartPage(Gtk::Window& owner, Engine& engine,
                               const std::string& settings_path) {
  const std::string address = engine.LocationURL();
  WriteStartPage(SettingsFile(settings_path), address);
  ShowInformation(owner, texts::kStartPageSetMessage + address);
}

}  // namespace orvantis
