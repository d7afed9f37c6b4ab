#include "command/capture/cli_private_session.h"

#include <glib.h>

#include <cerrno>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/glib_string.h"
#include "base/texts.h"

namespace orvantis {

PrivateSession::PrivateSession(const std::string& time_zone) {
  // Made 0700, as a runtime folder must be.
  gchar* folder = g_dir_make_tmp("orvantis-run-XXXXXX", nullptr);
  if (folder == nullptr) throw Error(texts::kCliRuntimeFolderFailed + SystemReason(errno));
  runtime_folder_ = TakeGlibString(folder);
  g_setenv("XDG_RUNTIME_DIR", runtime_folder_.c_str(), TRUE);
  // A transport GLib does not know: no bus, and none started on demand.
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
  g_unsetenv("AT_SPI_BUS_ADDRESS");
  // Empty: the web processes do not look for an accessibility bus.
  g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  if (!time_zone.empty()) g_setenv("TZ", time_zone.c_str(), TRUE);
}

PrivateSession::~PrivateSession() {
  std::error_code ignored;
  std::filesystem::remove_all(runtime_folder_, ignored);
}

}  // namespace orvantis
