/*
 * Wraps GLib's option parser: a context is built from the entries, run over a copy of the
 * arguments, with a refusal thrown as UsageError, and asked for its help text.
 */
#include "command/cli_option_context.h"

#include "base/glib_string.h"
#include "command/cli_usage_error.h"

namespace orvantis {

GOptionContext* NewOptionContext(const GOptionEntry* entries, const char* parameters,
                                 const char* summary, const char* description) {
  GOptionContext* context = g_option_context_new(parameters);
  g_option_context_set_help_enabled(context, FALSE);
  g_option_context_set_summary(context, summary);
  g_option_context_set_description(context, description);
  g_option_context_add_main_entries(context, entries, nullptr);
  return context;
}

void ParseArguments(GOptionContext* context, int argc, char** argv) {
  // The parser takes the arguments out of the array it is given; work on a copy.
  g_auto(GStrv) args = g_new0(gchar*, argc + 1);
  // Each string is duplicated too, because this parser frees those it removes. The extra zeroed
  // slot ends the list: with argc 2, args[2] stays null.
  for (int i = 0; i < argc; ++i) args[i] = g_strdup(argv[i]);
  g_autoptr(GError) error = nullptr;
  if (!g_option_context_parse_strv(context, &args, &error)) {
    throw UsageError(error ? error->message : "");
  }
}

std::string OptionHelpText(GOptionContext* context) {
  return TakeGlibString(g_option_context_get_help(context, TRUE, nullptr));
}

}  // namespace orvantis
