#pragma once

// A virtual X server of the program's own for one run, so that capturing
// needs no display and never shows anything on the user's.

#include <gio/gio.h>

#include <string>

namespace orvantis {

class PrivateDisplay {
 public:
  // Starts Xvfb on a free display number (it picks one and reports it
  // through -displayfd), without listening on the network, with one screen
  // of `width` x `height` at 24 bits. The server is told to end when this
  // process dies, so not even a killed run leaves it behind. Throws Error
  // when the server cannot be started or reports no display in time.
  PrivateDisplay(int width, int height);
  // Ends the server and waits for it.
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  GSubprocess* server_ = nullptr;
  std::string name_;
};

// Once the toolkit has opened the display: should the connection to it be
// lost (the server ended by someone else), the process writes `line` to
// standard error and ends with exit status 1, as the toolkit cannot go on.
void EndWithMessageWhenDisplayLost(const std::string& line);

}  // namespace orvantis
