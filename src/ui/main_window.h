#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menutoolbutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separatortoolitem.h>
#include <gtkmm/statusbar.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "base/address_list.h"
#include "base/view_size.h"
#include "browser/webkit_engine.h"
#include "ui/capture_progress.h"
#include "ui/save_dialog.h"
#include "ui/shortcuts.h"

namespace orvantis {

class TForm3;

// A label that always takes exactly 16 pixels of height, whatever its font,
// and asks for no width, so it never widens the browser area: the
// screen-centre marker below the page.
class MarkerLabel : public Gtk::Label {
 public:
  using Gtk::Label::Label;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override;
};

// The main window. The controls are public fields under their customary
// names; the handlers are members that pass the work to their subsystem.
// Installs the window's style sheet for the screen. A base of TForm1, so it
// is in place before any control is constructed: combo boxes choose between
// the menu and the list look when they are created.
class MainWindowStyle {
 protected:
  MainWindowStyle();
  Glib::RefPtr<Gtk::CssProvider> css_;
};

class TForm1 : private MainWindowStyle, public Gtk::Window {
 public:
  // `config_directory` holds the settings and history files.
  explicit TForm1(std::string config_directory);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Start-up: settings, start page, history, width, maximised window. A
  // failure is reported and ends start-up where it happened.
  void FormCreate();
  // Shutdown: writes the history and the width index; a failed write is
  // reported, and the window closes all the same. Returns true.
  bool FormClose();
  // Ends the program as a close does when SIGTERM or SIGINT arrives: a
  // capture in progress is stopped as a cancel (CaptureCancelled), open
  // dialogs are dismissed, the history and the width index are written and
  // the window hides, which ends the program. A failed write is printed on
  // standard error, as nobody may be there to answer a message box.
  void CloseOnTerminationSignals();
  void CloseOnSignal();

  // Handlers.
  void Button2Click();
  void BtnBackClick();
  void BtnPriorClick();
  void BtnHomeClick();
  void ToolButton5Click();
  void BtnToPicClick();
  void ToolButton1Click();
  void mnuSetHomeClick();
  void ComboBox1Click();
  void WebBrowser1CommandStateChange(int command, bool enabled);

  // Does what a keyboard shortcut's command does: the matching button's
  // click when that button takes input, nothing otherwise.
  void RunCommand(WindowCommand command);

  // Gives the browser area `width` pixels, lets the window lay itself out
  // again and shows the width in the status text.
  void ApplySimulatedWidth(int width, const std::string& label);
  // The dialog the "自定义" choice opens; without one that choice does nothing.
  void SetWidthDialog(TForm3* dialog) { width_dialog_ = dialog; }

  int simulated_width() const { return simulated_width_; }
  std::string StatusText() const;
  const std::string& start_page() const { return start_page_; }
  const std::string& builtin_address() const { return builtin_address_; }
  const std::string& settings_path() const { return settings_path_; }
  const std::string& history_path() const { return history_path_; }
  const AddressList& addresses() const { return addresses_; }
  WebKitEngine& engine() { return WebBrowser1; }

  // Controls, in parent-child order.
  Gtk::Box CoolBar1{Gtk::ORIENTATION_VERTICAL};
  Gtk::Frame Panel3;
  Gtk::Toolbar ToolBar1;
  Gtk::ToolButton BtnPrior;
  Gtk::ToolButton BtnBack;
  Gtk::SeparatorToolItem ToolButton3;
  Gtk::MenuToolButton BtnHome;
  Gtk::SeparatorToolItem ToolButton4;
  Gtk::ToolButton ToolButton5;
  Gtk::SeparatorToolItem ToolButton6;
  Gtk::ToolButton BtnToPic;
  Gtk::SeparatorToolItem ToolButton2;
  Gtk::ToolButton ToolButton1;
  Gtk::Box Panel2{Gtk::ORIENTATION_HORIZONTAL};
  CaptureProgress CaptureProgress1;  // at the address row's end
  Gtk::Label Label2;
  Gtk::ComboBoxText CmbURL{/*has_entry=*/true};
  Gtk::Button Button2;
  Gtk::Label Label3;
  Gtk::ComboBoxText ComboBox1;
  Gtk::Box ScrollBox1{Gtk::ORIENTATION_VERTICAL};
  MarkerLabel Label1;
  Gtk::Box Panel1{Gtk::ORIENTATION_VERTICAL};
  WebKitEngine WebBrowser1;
  Gtk::Statusbar StatusBar1;
  Gtk::Menu PopupMenu1;
  Gtk::MenuItem mnuSetHome;
  SaveDialog SaveDialog1;

 protected:
  bool on_delete_event(GdkEventAny* event) override;
  // The window's shortcuts come before the focused control's keys.
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void BuildLayout();
  void NameControls();
  void SetUpIcon();
  void FocusAddressField();
  void ConnectHandlers();
  void SetStatusText(const std::string& text);
  void SelectWidthChoiceQuietly(int index);
  void Maximise();
  // Keeps the user's input away from the window while a capture runs the
  // main loop, and lets it back in on every way out.
  class BusyScope;

  // Runs a handler under the general error report.
  void Guarded(void (TForm1::*handler)());

  // What FormClose writes; throws Error on a failed write.
  void WriteState();
  void WriteHistory();
  // A close asked for while a capture ran is done once it has ended.
  enum class PendingClose { kNone, kWindow, kSignal };
  void FinishPendingClose();
  // What the capture checks between tiles.
  void CheckCaptureStop() const;
  // A short notice in the status bar (a page refused a download or window),
  // over the width text, for a few seconds.
  void ShowPageNotice(const std::string& text);

  Gtk::Box main_box_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box address_row_{Gtk::ORIENTATION_HORIZONTAL};  // the address row but the progress
  Gtk::ScrolledWindow page_scroller_;                  // scrolls the window sideways
  Gtk::Box page_row_{Gtk::ORIENTATION_HORIZONTAL};
  sigc::connection width_choice_changed_;

  std::string config_directory_;
  std::string settings_path_;
  std::string history_path_;
  std::string builtin_address_;
  std::string start_page_;
  AddressList addresses_;  // every remembered address; the drop-down shows the newest
  TForm3* width_dialog_ = nullptr;
  int simulated_width_ = 725;
  bool history_loaded_ = false;
  bool busy_ = false;            // a capture is running
  bool stop_requested_ = false;  // the running capture is to stop
  bool closed_ = false;          // closed on a signal; nothing more starts
  PendingClose pending_close_ = PendingClose::kNone;
  sigc::connection notice_timer_;
  std::vector<guint> signal_sources_;
};

// The program's main window, while it exists.
inline TForm1* Form1 = nullptr;

}  // namespace orvantis
