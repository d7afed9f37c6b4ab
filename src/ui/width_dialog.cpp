/*
 * Asks for a width in a reusable modal dialog and turns the answer into a WidthChoice.
 * WidthForSelection hands the custom index to AskCustomWidth, which runs ShowModal and reads Edit1
 * once the dialog is hidden; other non-negative indexes use the item's text directly. The key
 * filter acts before the entry sees a press, and the whole text is checked only after
 * confirmation. Focus and position are carried from one showing to the next.
 */
#include "ui/width_dialog.h"

#include <gdk/gdkkeysyms.h>

#include "base/startup_settings.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "base/width_choice.h"
#include "ui/message_box.h"

namespace orvantis {

namespace {

constexpr int kClientWidth = 242;
constexpr int kClientHeight = 91;

// Compact controls, so that the designed client area holds them.
constexpr const char* kDialogCss = R"css(
entry { min-height: 22px; padding-top: 0; padding-bottom: 0; }
button { min-height: 22px; padding-top: 0; padding-bottom: 0; }
)css";

// The character a key press types, as the field would receive it, or 0 for
// keys that type nothing (moving, deleting forward, changing focus, and
// clipboard keys that are not control characters).
uint32_t TypedCharacter(const GdkEventKey& event) {
  switch (event.keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      // Zero makes Edit1KeyPress let the key through, so Tab still moves the focus and Delete
      // still edits.
      return 0;
    case GDK_KEY_KP_Enter:
      return '\r';
    default:
      break;
  }
  if (event.state & GDK_MOD1_MASK) return 0;
  if (event.state & GDK_CONTROL_MASK) {
    // Ctrl+letter types the control character of that letter (Ctrl+V is 22),
    // Ctrl+Backspace types DEL.
    if (event.keyval == GDK_KEY_BackSpace) return 127;
    const guint lower = gdk_keyval_to_lower(event.keyval);
    // Ctrl+C gives 3 and Ctrl+H gives 8, the code of backspace; lowering first makes Ctrl+Shift+V
    // the same 22 as Ctrl+V.
    if (lower >= GDK_KEY_a && lower <= GDK_KEY_z) return lower - GDK_KEY_a + 1;
    return 0;
  }
  return gdk_keyval_to_unicode(event.keyval);
}

}  // namespace

TForm3::TForm3(Gtk::Window& owner) {
  set_transient_for(owner);
  set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  set_modal(true);
  set_resizable(false);
  BuildLayout();
  FormCreate();
}

TForm3::~TForm3() {
  // Form3 may point to another dialog, which must stay registered when this one goes.
  if (Form3 == this) Form3 = nullptr;
}

void TForm3::FormCreate() { set_title(texts::kApplicationTitle); }

void TForm3::BuildLayout() {
  css_ = Gtk::CssProvider::create();
  css_->load_from_data(kDialogCss);
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{&Edit1, &Button1, &Button2}) {
    // Added to each widget's own style context, the rules leave the program's other entries and
    // buttons as they are.
    widget->get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }

  Label1.set_text(texts::kWidthPrompt);
  Label1.set_halign(Gtk::ALIGN_START);
  Button2.set_label(texts::kCancelButton);
  Button1.set_label(texts::kOkButton);
  Button2.set_size_request(75, -1);
  Button1.set_size_request(75, -1);
  // Enter in the field must not press a button.
  Edit1.set_activates_default(false);
  Button1.set_can_default(false);
  Button2.set_can_default(false);

  buttons_.set_spacing(8);
  buttons_.set_halign(Gtk::ALIGN_END);
  buttons_.pack_start(Button2, Gtk::PACK_SHRINK);
  buttons_.pack_start(Button1, Gtk::PACK_SHRINK);
  rows_.set_spacing(4);
  rows_.set_border_width(8);
  rows_.pack_start(Label1, Gtk::PACK_SHRINK);
  rows_.pack_start(Edit1, Gtk::PACK_SHRINK);
  rows_.pack_end(buttons_, Gtk::PACK_SHRINK);

  Gtk::Box* content = get_content_area();
  content->set_border_width(0);
  content->set_spacing(0);
  content->pack_start(rows_, Gtk::PACK_EXPAND_WIDGET);
  // The buttons sit in buttons_ instead of the dialog's action area, so their click handlers below
  // must call response() themselves to end run().
  get_action_area()->hide();
  set_size_request(kClientWidth, kClientHeight);
  // Shows only the contents; the dialog itself stays hidden until run(), which is when the show
  // handler below fires.
  rows_.show_all();

  Button1.signal_clicked().connect([this] { response(kResultOk); });
  Button2.signal_clicked().connect([this] { response(kResultCancel); });
  // Esc raises the dialog's "close" binding; without a cancel button it does
  // nothing.
  g_signal_connect(gobj(), "close", G_CALLBACK(+[](GtkDialog* dialog, gpointer) {
                     // The dialog class's own handler runs last, so stopping here keeps it from
                     // closing the window. The title bar's close arrives as a delete event and
                     // still ends run().
                     g_signal_stop_emission_by_name(dialog, "close");
                   }),
                   nullptr);
  // Before the entry's own handler, which would insert the character.
  Edit1.signal_key_press_event().connect(sigc::mem_fun(*this, &TForm3::Edit1KeyPress),
                                         /*after=*/false);
  // Runs after the entry's own focus handling; -1 means the end of the text, so typing replaces
  // the width kept from last time.
  Edit1.signal_grab_focus().connect([this] { Edit1.select_region(0, -1); }, /*after=*/true);
  signal_show().connect([this] {
    if (g_width_dialog_shown) g_width_dialog_shown(*this);
  });
}

bool TForm3::Edit1KeyPress(GdkEventKey* event) {
  const uint32_t character = TypedCharacter(*event);
  // True ends the event before the entry handles it. Zero is tested first because it stands for a
  // key without a character.
  return character != 0 && !WidthKeyAllowed(character);
}

int TForm3::ShowModal() {
  // Empty at the first showing, so the centring from the constructor applies. Later the centring
  // is switched off, or it would compete with move().
  if (last_position_) {
    set_position(Gtk::WIN_POS_NONE);
    move(last_position_->first, last_position_->second);
  }
  (focus_on_open_ ? focus_on_open_ : static_cast<Gtk::Widget*>(&Edit1))->grab_focus();
  const int response = run();
  // run() returns with the window still on screen, so focus and position are read before hide(). A
  // null focus makes the next showing start in Edit1.
  focus_on_open_ = get_focus();
  int x = 0;
  int y = 0;
  get_position(x, y);
  last_position_.emplace(x, y);
  hide();
  // A title bar close gives one of GTK's negative response codes, which becomes kResultCancel
  // here.
  return response == kResultOk ? kResultOk : kResultCancel;
}

std::optional<WidthChoice> AskCustomWidth(TForm3& dialog, Gtk::Window& owner) {
  if (dialog.ShowModal() != TForm3::kResultOk) return std::nullopt;
  const std::string typed = dialog.Edit1.get_text().raw();
  const std::optional<int> width = CustomWidth(typed);
  if (!width) {
    ShowInformation(owner, texts::kCustomWidthOutOfRangeMessage);
    return std::nullopt;
  }
  // The label keeps the text as typed, not the number formatted again.
  return WidthChoice{*width, typed};
}

std::optional<WidthChoice> WidthForSelection(int index, const std::string& text, TForm3* dialog,
                                             Gtk::Window& owner) {
  // Tested before the sign check and before the text is read as a number, since the custom item's
  // width comes from the dialog.
  if (index == kCustomWidthIndex) {
    return dialog ? AskCustomWidth(*dialog, owner) : std::nullopt;
  }
  if (index < 0) return std::nullopt;
  return WidthChoice{IntegerValueOr(text, 0), text};
}

}  // namespace orvantis
