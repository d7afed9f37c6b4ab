#pragma once

#include <gtkmm/comboboxtext.h>
#include <gtkmm/window.h>

#include <string>

#include "base/address_list.h"
#include "browser/engine.h"

namespace orvantis {

// Loads an address the user gave, made loadable by AddressToLoad.
void NavigateToUserAddress(Engine& engine, const std::string& address);

// The drop-down shows at most this many of the newest addresses: the
// toolkit's drop-down cannot show a list taller than a window may be.
inline constexpr int kShownAddresses = 1000;

// Shows the newest addresses of `list` in the drop-down of `field`.
void ShowAddresses(Gtk::ComboBoxText& field, const AddressList& list);

// Go: a blank address field is refused with a message over `owner` and the
// field gets the focus back. Otherwise the text, exactly as typed, joins the
// front of the list unless an item is byte-equal to it, and is loaded.
void GoToTypedAddress(Gtk::Window& owner, Gtk::ComboBoxText& field, AddressList& list,
                      Engine& engine);

// Stores the shown page's address (empty when nothing is shown) as the start
// page of the next start and confirms it. A failed write throws Error and
// confirms nothing.
void StoreShownPageAsStartPage(Gtk::Window& owner, Engine& engine,
                               const std::string& settings_path);

}  // namespace orvantis
