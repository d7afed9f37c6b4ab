/*
 * Installs an empty SIGPIPE handler; SA_RESTART makes restartable system calls it interrupts
 * resume.
 */
#include "command/cli_closed_pipe.h"

#include <csignal>

namespace orvantis {

void TreatClosedPipeAsWriteError() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace orvantis
