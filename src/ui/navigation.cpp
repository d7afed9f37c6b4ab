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

// The address list's columns: the whole address, which a chosen row puts
// into the field, and the address as the list shows it. The second is the
// combo box's id column, which nothing else uses.
constexpr int kWholeColumn = 0;
constexpr int kShownColumn = 1;

const Gtk::TreeModelColumnRecord& AddressColumns() {
  static const struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(whole);
      add(shown);
    }
    Gtk::TreeModelColumn<Glib::ustring> whole;
    Gtk::TreeModelColumn<Glib::ustring> shown;
  } columns;
  return columns;
}

void InsertAddress(GtkListStore* store, int position, const std::string& address) {
  gtk_list_store_insert_with_values(store, nullptr, position, kWholeColumn, address.c_str(),
                                    kShownColumn, AddressForList(address).c_str(), -1);
}

// A very long address would take the toolkit seconds to lay out in the
// list, so the list's cells show the shortened column.
void ShowShortenedColumn(Gtk::ComboBoxText& field) {
  GtkCellLayout* layout = GTK_CELL_LAYOUT(field.gobj());
  g_autoptr(GList) cells = gtk_cell_layout_get_cells(layout);
  for (GList* cell = cells; cell != nullptr; cell = cell->next) {
    gtk_cell_layout_set_attributes(layout, GTK_CELL_RENDERER(cell->data), "text", kShownColumn,
                                   nullptr);
  }
}

}  // namespace

void ShowAddresses(Gtk::ComboBoxText& field, const AddressList& list) {
  // A fresh model, filled before the combo box sees it: a model in use
  // tells its views of every row inserted, which makes a long list slow.
  auto fresh = Gtk::ListStore::create(AddressColumns());
  const size_t shown = std::min(list.size(), size_t(kShownAddresses));
  for (size_t i = 0; i < shown; ++i) InsertAddress(fresh->gobj(), -1, list[i]);
  field.set_model(fresh);
  ShowShortenedColumn(field);
}

void GoToTypedAddress(Gtk::Window& owner, Gtk::ComboBoxText& addresses, AddressList& list,
                      Engine& engine) {
  Gtk::Entry& field = *addresses.get_entry();
  // A pasted address may hold line breaks; it is one address all the same.
  const std::string text = AddressAsOneLine(field.get_text().raw());
  if (text != field.get_text().raw()) field.set_text(text);
  if (Trimmed(text).empty()) {
    ShowInformation(owner, texts::kEmptyAddressMessage);
    field.grab_focus();
    return;
  }
  // Prepending changes nothing in the field; the list keeps the text as typed.
  if (list.AddFirstIfNew(text)) {
    auto model = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(addresses.get_model());
    if (model) {
      // The field's own model (no stored addresses) has two text columns too.
      InsertAddress(model->gobj(), 0, text);
      ShowShortenedColumn(addresses);
      if (model->children().size() > size_t(kShownAddresses)) {
        model->erase(--model->children().end());
      }
    }
  }
  NavigateToUserAddress(engine, text);
}

void StoreShownPageAsStartPage(Gtk::Window& owner, Engine& engine,
                               const std::string& settings_path) {
  const std::string address = engine.LocationURL();
  WriteStartPage(SettingsFile(settings_path), address);
  ShowInformation(owner, texts::kStartPageSetMessage + address);
}

}  // namespace orvantis
