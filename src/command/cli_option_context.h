#pragma once

// What the commands' option parsers share: the parser's set-up and the
// parse itself.

#include <glib.h>

#include <string>

namespace orvantis {

// A new parser of `entries` (ended by an empty entry), for
// g_autoptr(GOptionContext). The help option is one of the entries, the
// command's own, so that asking for help never ends the process from inside
// the parser.
GOptionContext* NewOptionContext(const GOptionEntry* entries, const char* parameters,
                                 const char* summary, const char* description);

// Parses `argv` into the entries' variables; throws UsageError in the
// parser's words. `argv` is left as it was.
void ParseArguments(GOptionContext* context, int argc, char** argv);

std::string OptionHelpText(GOptionContext* context);

}  // namespace orvantis
