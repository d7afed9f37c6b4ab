#include "ui/main_window.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/liststore.h>

#include <optional>

#include "base/config_paths.h"
#include "base/error.h"
#include "base/file_checks.h"
#include "base/history_file.h"
#include "base/startup_settings.h"
#include "base/texts.h"
#include "capture/page_capture.h"
#include "ui/download_dialog.h"
#include "ui/message_box.h"
#include "ui/navigation.h"
#include "ui/width_dialog.h"

namespace orvantis {

TForm1::TForm1(std::string config_directory)
    : config_directory_(std::move(config_directory)),
      settings_path_(SettingsPathIn(config_directory_)),
      history_path_(HistoryPathIn(config_directory_)) {
  BuildLayout();
  ConnectHandlers();
}

TForm1::~TForm1() {
  for (guint source : signal_sources_) g_source_remove(source);
  notice_timer_.disconnect();
  WebBrowser1.on_command_state_change = nullptr;
  WebBrowser1.on_load_finished = nullptr;
  WebBrowser1.on_download_requested = nullptr;
  WebBrowser1.on_page_refused = nullptr;
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::Guarded(void (TForm1::*handler)()) {
  RunReportingErrors(*this, [this, handler] { (this->*handler)(); });
}

void TForm1::ConnectHandlers() {
  auto connect = [this](auto signal, void (TForm1::*handler)()) {
    signal.connect([this, handler] { Guarded(handler); });
  };
  connect(Button2.signal_clicked(), &TForm1::Button2Click);
  connect(BtnBack.signal_clicked(), &TForm1::BtnBackClick);
  connect(BtnPrior.signal_clicked(), &TForm1::BtnPriorClick);
  connect(BtnHome.signal_clicked(), &TForm1::BtnHomeClick);
  connect(ToolButton5.signal_clicked(), &TForm1::ToolButton5Click);
  BtnToPic.signal_clicked().connect([this] {
    Guarded(&TForm1::BtnToPicClick);
    FinishPendingClose();
  });
  connect(ToolButton1.signal_clicked(), &TForm1::ToolButton1Click);
  connect(mnuSetHome.signal_activate(), &TForm1::mnuSetHomeClick);
  width_choice_changed_ =
      ComboBox1.signal_changed().connect([this] { Guarded(&TForm1::ComboBox1Click); });
  WebBrowser1.on_command_state_change = [this](int command, bool enabled) {
    RunReportingErrors(*this, [&] { WebBrowser1CommandStateChange(command, enabled); });
  };
  WebBrowser1.on_download_requested = [this](const std::string& safe_name) {
    return AskDownloadDestination(*this, safe_name);
  };
  WebBrowser1.on_page_refused = [this](const std::string& text) { ShowPageNotice(text); };
}

void TForm1::FormCreate() {
  RunReportingErrors(*this, [this] {
    builtin_address_ = BuiltinAddress();
    set_title(texts::kApplicationTitle);
    const SettingsFile settings(settings_path_);
    const StartupChoices choices = ReadStartupChoices(settings, builtin_address_);
    start_page_ = choices.start_page;
    SelectWidthChoiceQuietly(choices.width_index);
    NavigateToUserAddress(WebBrowser1, start_page_);
    if (PathExists(history_path_)) {
      addresses_.Assign(LoadHistoryFile(history_path_));
      ShowAddresses(CmbURL, addresses_);
    }
    history_loaded_ = true;
    simulated_width_ = IntegerValueOr(ComboBox1.get_active_text().raw(), 0);
    ScrollBox1.set_size_request(simulated_width_, -1);
    Maximise();
    SetStatusText(WidthStatusText(ComboBox1.get_active_text().raw()));
  });
}

bool TForm1::FormClose() {
  // A write that fails is reported once and the window closes anyway: the
  // stored files keep their last good contents, and refusing would leave
  // only a signal to end the program while the failure lasts.
  RunReportingErrors(*this, [this] { WriteState(); });
  return true;
}

void TForm1::WriteState() {
  // The width is written even when the history cannot be; the first
  // failure is the one reported.
  std::optional<Error> failure;
  try {
    WriteHistory();
  } catch (const Error& error) {
    failure = error;
  }
  try {
    WriteWidthIndex(SettingsFile(settings_path_), ComboBox1.get_active_row_number());
  } catch (const Error& error) {
    if (!failure) failure = error;
  }
  if (failure) throw *failure;
}

void TForm1::WriteHistory() {
  std::vector<std::string> addresses = addresses_.ToVector();
  if (history_loaded_) {
    SaveHistoryFile(history_path_, addresses);
  } else if (PathExists(history_path_)) {
    // Start-up never read the stored addresses; keep them behind this
    // run's. If they still cannot be read, leave the file alone.
    try {
      for (std::string& stored : LoadHistoryFile(history_path_))
        addresses.push_back(std::move(stored));
      SaveHistoryFile(history_path_, addresses);
    } catch (const Error&) {
    }
  } else {
    SaveHistoryFile(history_path_, addresses);
  }
}

bool TForm1::on_delete_event(GdkEventAny*) {
  if (busy_) {
    // Done when the capture ends; a signal's close is not weakened.
    if (pending_close_ == PendingClose::kNone) pending_close_ = PendingClose::kWindow;
    return true;
  }
  return !FormClose();
}

void TForm1::SelectWidthChoiceQuietly(int index) {
  width_choice_changed_.block();
  ComboBox1.set_active(index);
  width_choice_changed_.unblock();
}

void TForm1::Maximise() {
  // Without a window manager maximising does nothing, so the window is also
  // placed over its monitor's work area.
  auto display = get_display();
  Glib::RefPtr<Gdk::Monitor> monitor =
      get_window() ? display->get_monitor_at_window(get_window()) : display->get_primary_monitor();
  if (!monitor && display->get_n_monitors() > 0) monitor = display->get_monitor(0);
  if (monitor) {
    Gdk::Rectangle area;
    monitor->get_workarea(area);
    set_default_size(area.get_width(), area.get_height());
    move(area.get_x(), area.get_y());
    if (get_realized()) resize(area.get_width(), area.get_height());
  }
  maximize();
}

void TForm1::ApplySimulatedWidth(int width, const std::string& label) {
  simulated_width_ = width;
  ScrollBox1.set_size_request(width, -1);
  unmaximize();
  Maximise();
  SetStatusText(WidthStatusText(label));
}

void TForm1::SetStatusText(const std::string& text) {
  StatusBar1.remove_all_messages();
  StatusBar1.push(text);
}

std::string TForm1::StatusText() const {
  auto* area =
      dynamic_cast<Gtk::Container*>(const_cast<Gtk::Statusbar&>(StatusBar1).get_message_area());
  if (!area) return "";
  for (Gtk::Widget* child : area->get_children()) {
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label->get_text().raw();
  }
  return "";
}

void TForm1::WebBrowser1CommandStateChange(int command, bool enabled) {
  if (command == kCommandNavigateBack) BtnBack.set_sensitive(enabled);
  if (command == kCommandNavigateForward) BtnPrior.set_sensitive(enabled);
}

void TForm1::Button2Click() { GoToTypedAddress(*this, CmbURL, addresses_, WebBrowser1); }
void TForm1::BtnBackClick() { WebBrowser1.GoBack(); }
void TForm1::BtnPriorClick() { WebBrowser1.GoForward(); }
void TForm1::BtnHomeClick() { NavigateToUserAddress(WebBrowser1, start_page_); }
void TForm1::ToolButton5Click() { WebBrowser1.Refresh(); }

class TForm1::BusyScope {
 public:
  explicit BusyScope(TForm1& form) : form_(form) {
    form_.busy_ = true;
    SetInputSensitive(false);
    form_.CaptureProgress1.Start();
  }
  ~BusyScope() {
    if (form_.CaptureProgress1.running()) form_.CaptureProgress1.Clear();
    SetInputSensitive(true);
    form_.busy_ = false;
  }

 private:
  // Everything but the capture's progress, whose button stops it.
  void SetInputSensitive(bool sensitive) {
    for (Gtk::Widget* input :
         {static_cast<Gtk::Widget*>(&form_.Panel3), static_cast<Gtk::Widget*>(&form_.address_row_),
          static_cast<Gtk::Widget*>(&form_.page_scroller_)}) {
      input->set_sensitive(sensitive);
    }
  }

  TForm1& form_;
};

void TForm1::BtnToPicClick() {
  if (!SaveDialog1.Execute(*this) || closed_) return;
  const std::string path = SaveDialog1.file_name();
  // Busy from here: a close or a signal that comes while the engine is
  // asked about the page waits for, or stops, the capture.
  BusyScope busy(*this);
  stop_requested_ = false;
  if (!WebBrowser1.HasHtmlDocument()) return;
  // This run's addresses are on disk before the capture takes memory, in
  // case the system ends the program for it.
  if (history_loaded_) {
    try {
      SaveHistoryFile(history_path_, addresses_.ToVector());
    } catch (const Error&) {
      // The close writes and reports again.
    }
  }
  const gint64 started = g_get_monotonic_time();
  CaptureControl control = CaptureProgress1.Control();
  control.check_stop = [this, cancel = std::move(control.check_stop)] {
    CheckCaptureStop();
    cancel();
  };
  CaptureResult written;
  try {
    written = CapturePageToFile(WebBrowser1, path, SaveDialog1.format(), control);
  } catch (const CaptureCancelled&) {
    return;  // stopped on request: nothing to report, nothing saved
  }
  CaptureProgress1.ShowSaved(path, written.width, written.height,
                             double(g_get_monotonic_time() - started) / 1e6);
}

void TForm1::ToolButton1Click() { WebBrowser1.Navigate(builtin_address_); }
void TForm1::mnuSetHomeClick() { StoreShownPageAsStartPage(*this, WebBrowser1, settings_path_); }

void TForm1::ComboBox1Click() {
  // The list may still be open (it holds the pointer) when the width dialog
  // is about to ask.
  ComboBox1.popdown();
  const auto choice = WidthForSelection(ComboBox1.get_active_row_number(),
                                        ComboBox1.get_active_text().raw(), width_dialog_, *this);
  if (choice) ApplySimulatedWidth(choice->width, choice->label);
}

}  // namespace orvantis
