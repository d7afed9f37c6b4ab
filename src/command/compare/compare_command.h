#pragma once

namespace orvantis {

// `orvantis compare BEFORE AFTER ...`: argv[0] is the program, argv[1] the
// word "compare". Compares the two pictures, or the pictures of two folders
// by relative name, writes one JSON line per pair on standard output and
// returns the exit status: 0 when every pair is the same, 1 when any
// differs, is on one side only or cannot be compared, 2 for a command line
// it cannot run. Needs no display.
int RunCompareCommand(int argc, char** argv);

}  // namespace orvantis
