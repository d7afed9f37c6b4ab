// The main window's controls and their arrangement.
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <string>

#include "base/program_files.h"
#include "base/startup_settings.h"
#include "base/texts.h"
#include "base/view_size.h"
#include "ui/main_window.h"

namespace orvantis {

namespace {

// The browser area's frames are fixed pixel sizes, so that the web view is
// exactly ViewWidthFor(the simulated width) wide and its height less 24: a
// sunken border around the area, a raised bevel around the view (both on
// each side, base/view_size.h) and the 16-pixel marker below it.
std::string WindowCss() {
  const std::string border = std::to_string(kBrowserAreaBorder);
  const std::string bevel = std::to_string(kViewBevel);
  return "#ScrollBox1 { border: " + border +
         "px inset #a0a0a0; padding: 0; margin: 0; }\n"
         "#Panel1 { border: " +
         bevel + "px outset #e0e0e0; padding: 0; margin: 0; }\n" + R"css(
#Label1 { background-color: aqua; color: black; font-size: 11px; padding: 0; margin: 0; }
#Panel2 { padding: 0 4px 4px 4px; }
/* Drop-downs open as lists: the address list can hold any number of
   addresses, and a list builds no widget per address as a menu does. */
combobox { -GtkComboBox-appears-as-list: true; }
)css";
}

constexpr int kMarkerHeight = 16;
constexpr int kDesignedWidth = 760;
constexpr int kDesignedHeight = 633;
constexpr int kDesignedBrowserWidth = 725;

void SetUpToolButton(Gtk::ToolButton& button, const char* icon, const char* caption,
                     const char* hint) {
  button.set_icon_name(icon);
  button.set_label(caption);
  if (hint) button.set_tooltip_text(hint);
}

}  // namespace

void MarkerLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

MainWindowStyle::MainWindowStyle() : css_(Gtk::CssProvider::create()) {
  css_->load_from_data(WindowCss());
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void MarkerLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = kMarkerHeight;
}

void MarkerLabel::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = kMarkerHeight;
}

void TForm1::SetUpIcon() {
  // In a build tree the icon lies beside the binary, where the desktop's
  // icon theme does not look.
  const std::string icons = ProgramDataPath("icons");
  auto theme = Gtk::IconTheme::get_default();
  const std::vector<Glib::ustring> searched = theme->get_search_path();
  if (!icons.empty() && std::find(searched.begin(), searched.end(), icons) == searched.end()) {
    theme->prepend_search_path(icons);
  }
  // Dialogs take the default; the window its own.
  Gtk::Window::set_default_icon_name(kApplicationId);
  set_icon_name(kApplicationId);
}

void TForm1::BuildLayout() {
  set_title(texts::kApplicationTitle);
  SetUpIcon();
  set_default_size(kDesignedWidth, kDesignedHeight);
  move(193, 84);

  // First row: the command buttons, forward before back.
  SetUpToolButton(BtnPrior, "go-next-symbolic", texts::kForwardLabel, texts::kForwardTooltip);
  SetUpToolButton(BtnBack, "go-previous-symbolic", texts::kBackLabel, texts::kBackTooltip);
  SetUpToolButton(BtnHome, "go-home-symbolic", texts::kHomeLabel, texts::kHomeTooltip);
  SetUpToolButton(ToolButton5, "view-refresh-symbolic", texts::kRefreshLabel,
                  texts::kRefreshTooltip);
  SetUpToolButton(BtnToPic, "camera-photo-symbolic", texts::kCaptureLabel, texts::kCaptureTooltip);
  SetUpToolButton(ToolButton1, "help-about-symbolic", texts::kAboutLabel, nullptr);
  BtnPrior.set_sensitive(false);
  BtnBack.set_sensitive(false);
  for (Gtk::SeparatorToolItem* separator :
       {&ToolButton3, &ToolButton4, &ToolButton6, &ToolButton2}) {
    separator->set_size_request(20, -1);
  }
  mnuSetHome.set_label(texts::kSetHomeMenuItem);
  PopupMenu1.append(mnuSetHome);
  PopupMenu1.show_all();
  BtnHome.set_menu(PopupMenu1);

  ToolBar1.set_toolbar_style(Gtk::TOOLBAR_BOTH);
  ToolBar1.set_show_arrow(false);
  for (Gtk::ToolItem* item : std::initializer_list<Gtk::ToolItem*>{
           &BtnPrior, &BtnBack, &ToolButton3, &BtnHome, &ToolButton4, &ToolButton5, &ToolButton6,
           &BtnToPic, &ToolButton2, &ToolButton1}) {
    ToolBar1.append(*item);
  }
  Panel3.set_shadow_type(Gtk::SHADOW_IN);
  Panel3.add(ToolBar1);

  // Second row: address and width.
  Panel2.set_name("Panel2");
  Panel2.set_spacing(4);
  Label2.set_text(texts::kAddressLabel);
  CmbURL.set_name("CmbURL");
  CmbURL.set_hexpand(false);
  CmbURL.get_entry()->set_width_chars(40);
  CmbURL.get_entry()->set_activates_default(true);
  CmbURL.get_entry()->set_tooltip_text(texts::kAddressTooltip);
  Button2.set_label(texts::kGoLabel);
  Button2.set_can_default(true);
  Label3.set_text(texts::kWidthLabel);
  Label3.set_margin_start(12);
  for (std::string_view choice : kWidthChoices) ComboBox1.append(std::string(choice));
  ComboBox1.set_active(0);
  address_row_.set_spacing(4);
  address_row_.pack_start(Label2, Gtk::PACK_SHRINK);
  address_row_.pack_start(CmbURL, Gtk::PACK_SHRINK);
  address_row_.pack_start(Button2, Gtk::PACK_SHRINK);
  address_row_.pack_start(Label3, Gtk::PACK_SHRINK);
  address_row_.pack_start(ComboBox1, Gtk::PACK_SHRINK);
  // The capture's progress takes the rest of the row, which is free room
  // beside the width choice: it changes neither the row's height nor the
  // browser area.
  CaptureProgress1.set_margin_start(24);
  Panel2.pack_start(address_row_, Gtk::PACK_SHRINK);
  Panel2.pack_start(CaptureProgress1, Gtk::PACK_EXPAND_WIDGET);

  CoolBar1.pack_start(Panel3, Gtk::PACK_SHRINK);
  CoolBar1.pack_start(Panel2, Gtk::PACK_SHRINK);

  // The browser area keeps the width it is given; the window scrolls
  // sideways when it is wider, and the rest of the row stays empty when it
  // is narrower.
  ScrollBox1.set_name("ScrollBox1");
  Panel1.set_name("Panel1");
  Label1.set_name("Label1");
  Label1.set_text(texts::kCentreMarker);
  Label1.set_justify(Gtk::JUSTIFY_CENTER);
  Label1.set_halign(Gtk::ALIGN_FILL);
  // In a browser area narrower than the text, the text ends in an ellipsis
  // instead of running over the frame.
  Label1.set_ellipsize(Pango::ELLIPSIZE_END);
  WebBrowser1.widget().set_hexpand(true);
  WebBrowser1.widget().set_vexpand(true);
  Panel1.pack_start(WebBrowser1.widget(), Gtk::PACK_EXPAND_WIDGET);
  ScrollBox1.pack_start(Panel1, Gtk::PACK_EXPAND_WIDGET);
  ScrollBox1.pack_end(Label1, Gtk::PACK_SHRINK);
  ScrollBox1.set_size_request(kDesignedBrowserWidth, -1);
  ScrollBox1.set_hexpand(false);
  page_row_.pack_start(ScrollBox1, Gtk::PACK_SHRINK);
  page_scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  page_scroller_.set_overlay_scrolling(false);
  page_scroller_.set_propagate_natural_height(true);
  page_scroller_.add(page_row_);

  main_box_.pack_start(CoolBar1, Gtk::PACK_SHRINK);
  main_box_.pack_start(page_scroller_, Gtk::PACK_EXPAND_WIDGET);
  main_box_.pack_end(StatusBar1, Gtk::PACK_SHRINK);
  add(main_box_);

  NameControls();
  Button2.grab_default();
  main_box_.show_all();  // the window itself is shown once start-up has run
}

namespace {

// The first descendant of `parent` (internal children included) of type T.
template <typename T>
T* FindInside(Gtk::Widget& parent) {
  T* found = nullptr;
  if (auto* container = dynamic_cast<Gtk::Container*>(&parent)) {
    gtk_container_forall(
        container->gobj(),
        [](GtkWidget* child, gpointer data) {
          T*& result = *static_cast<T**>(data);
          if (result) return;
          Gtk::Widget* widget = Glib::wrap(child);
          result = dynamic_cast<T*>(widget);
          if (!result) result = FindInside<T>(*widget);
        },
        &found);
  }
  return found;
}

void SetAccessibleName(Gtk::Widget* widget, const char* name) {
  if (widget) widget->get_accessible()->set_name(name);
}

}  // namespace

void TForm1::NameControls() {
  // The toolkit calls the start page's arrow "Menu", and gives the
  // drop-down buttons and the page no name at all.
  BtnHome.set_arrow_tooltip_text(texts::kHomeMenuName);
  SetAccessibleName(FindInside<Gtk::ToggleButton>(BtnHome), texts::kHomeMenuName);
  Label2.set_mnemonic_widget(*CmbURL.get_entry());
  Label3.set_mnemonic_widget(ComboBox1);
  SetAccessibleName(CmbURL.get_entry(), texts::kAddressFieldName);
  SetAccessibleName(&CmbURL, texts::kAddressFieldName);
  SetAccessibleName(&ComboBox1, texts::kWidthChoiceName);
  SetAccessibleName(FindInside<Gtk::ToggleButton>(CmbURL), texts::kAddressListName);
  SetAccessibleName(FindInside<Gtk::ToggleButton>(ComboBox1), texts::kWidthListName);
  SetAccessibleName(&WebBrowser1.widget(), texts::kPageViewName);
  SetAccessibleName(&page_scroller_, texts::kBrowserAreaName);
}

}  // namespace orvantis
