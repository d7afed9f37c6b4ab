#include "command/capture/private_display.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "base/error.h"
#include "base/texts.h"

// Last: its macros (None, Status, ...) clash with names in other headers.
#include <X11/Xlib.h>

namespace orvantis {

namespace {

// The descriptor the server writes its display number to, in the server.
constexpr int kDisplayFd = 3;
// A loaded machine can take a few seconds to start the server.
constexpr int kStartTimeoutMs = 20000;

// The server is told to end with this process, and is kept out of its
// process group: Ctrl+C in a terminal goes to the whole group, and the run
// needs its display to stop cleanly.
void ServerChildSetup(gpointer) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// The line EndWithMessageWhenDisplayLost writes.
std::string g_display_lost_line;

int OnDisplayLost(Display*) {
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, g_display_lost_line.data(), g_display_lost_line.size());
  _exit(1);
}

// The display number the server writes, a line of digits; empty when the
// server closes the pipe or says nothing in time.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  const gint64 deadline = g_get_monotonic_time() + gint64(kStartTimeoutMs) * 1000;
  while (true) {
    const gint64 left_ms = (deadline - g_get_monotonic_time()) / 1000;
    if (left_ms <= 0) return "";
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, int(left_ms));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return "";
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return "";
    if (c == '\n') return number;
    if (c < '0' || c > '9') return "";
    number += c;
  }
}

}  // namespace

PrivateDisplay::PrivateDisplay(int width, int height) {
  int pipe_ends[2];
  g_autoptr(GError) error = nullptr;
  if (!g_unix_open_pipe(pipe_ends, FD_CLOEXEC, &error)) {
    throw Error(texts::kCliDisplayFailed + std::string(error->message));
  }
  {
    // The launcher goes at the end of this block, closing our copy of the
    // write end, so the read below ends if the server does.
    g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    g_subprocess_launcher_take_fd(launcher, pipe_ends[1], kDisplayFd);
    g_subprocess_launcher_set_child_setup(launcher, ServerChildSetup, nullptr, nullptr);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(kDisplayFd);
    server_ = g_subprocess_launcher_spawn(launcher, &error, "Xvfb", "-displayfd", fd.c_str(),
                                          "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                                          "-noreset", "-extension", "GLX", nullptr);
  }
  if (!server_) {
    close(pipe_ends[0]);
    throw Error(texts::kCliDisplayFailed + std::string(error ? error->message : ""));
  }
  const std::string number = ReadDisplayNumber(pipe_ends[0]);
  close(pipe_ends[0]);
  if (number.empty()) {
    g_subprocess_force_exit(server_);
    g_subprocess_wait(server_, nullptr, nullptr);
    g_clear_object(&server_);
    throw Error(texts::kCliDisplayNoAnswer);
  }
  name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  g_subprocess_send_signal(server_, SIGTERM);
  g_subprocess_wait(server_, nullptr, nullptr);
  g_clear_object(&server_);
}

void EndWithMessageWhenDisplayLost(const std::string& line) {
  g_display_lost_line = line + "\n";
  // In place of the toolkit's own handler, which ends the process too.
  XSetIOErrorHandler(&OnDisplayLost);
}

}  // namespace orvantis
