// Test processes run one after another under one display share nothing
// through it: each has its own home (removed at its end), runtime folder and
// message bus, so neither a bus another process started on demand nor an
// accessibility bus address left on the display can reach the next one's
// engine sandbox.
#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace orvantis {
namespace {

// An accessibility bus address left on the display, as a program whose bus
// and home are gone leaves it; removed again when this goes.
class LeftAddress {
 public:
  LeftAddress() {
    const std::string address = "unix:path=/nonexistent-orvantis-home/.cache/at-spi/bus_0";
    gdk_property_change(gdk_get_default_root_window(), Atom(), gdk_atom_intern("STRING", FALSE), 8,
                        GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(address.c_str()),
                        int(address.size()));
    gdk_display_sync(gdk_display_get_default());
  }
  ~LeftAddress() {
    gdk_property_delete(gdk_get_default_root_window(), Atom());
    gdk_display_sync(gdk_display_get_default());
  }
  LeftAddress(const LeftAddress&) = delete;
  LeftAddress& operator=(const LeftAddress&) = delete;

 private:
  static GdkAtom Atom() { return gdk_atom_intern("AT_SPI_BUS", FALSE); }
};

TEST(OwnSession, EachProcessOnOneDisplayStartsItsWebProcess) {
  LeftAddress left;
  // This very program, running tests that load pages, as CTest runs it:
  // without this process's bus or runtime folder, so that each run must
  // make its own (and would start a bus on demand on the display without).
  g_auto(GStrv) environment = g_get_environ();
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
    environment = g_environ_unsetenv(environment, name);
  }
  g_autofree gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  ASSERT_NE(self, nullptr);
  const char* argv[] = {self, "--gtest_filter=Navigation.*", nullptr};
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    g_autofree gchar* out = nullptr;
    g_autofree gchar* err = nullptr;
    int status = -1;
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), environment, G_SPAWN_DEFAULT,
                             nullptr, nullptr, &out, &err, &status, &error))
        << error->message;
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << out << err;
    EXPECT_NE(std::string(out).find("[  PASSED  ] 2 tests"), std::string::npos) << out << err;
  }
}

}  // namespace
}  // namespace orvantis
