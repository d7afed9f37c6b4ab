#pragma once

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

namespace orvantis {

// Modal message box owned by `owner`, captioned with the application title,
// with the information icon and only a "确定" button. Returns when the user
// has answered it.
void ShowInformation(Gtk::Window& owner, const std::string& text);

// The general error report: the error icon, the "确定" button and the
// failure's text under the
// full-stop rule. Every handler's failure ends up here.
void ShowErrorReport(Gtk::Window& owner, const std::string& failure_text);

// Runs a handler; whatever it throws is shown by the general error report
// and the program goes on with the next event. A capture stopped on request
// (CaptureCancelled) is no failure and shows nothing.
void RunReportingErrors(Gtk::Window& owner, const std::function<void()>& handler);

// Called with each message box as it is shown, for tests that answer them.
// The program itself never sets it.
inline std::function<void(Gtk::MessageDialog& dialog, const std::string& text)> g_message_box_shown;

}  // namespace orvantis
