#pragma once

namespace orvantis {

// `orvantis capture ...`: argv[0] is the program, argv[1] the word
// "capture". Makes the pictures on a private virtual display, reports each
// as a JSON line and returns the exit status: 0 when every picture was
// made (or left as it existed), 1 when any failed, 2 for a command line it
// cannot run. A run stopped by SIGINT, SIGTERM or SIGHUP cleans up and then
// ends by that signal.
int RunCaptureCommand(int argc, char** argv);

}  // namespace orvantis
