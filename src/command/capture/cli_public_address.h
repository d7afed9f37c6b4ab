#pragma once

// Which network addresses a page may reach when the run keeps it off the
// machine's own and private networks: loopback, private and shared ranges,
// link-local (where clouds answer with their instance's credentials),
// multicast and reserved ones are not public. GIO's address type; no
// toolkit.

#include <gio/gio.h>

namespace orvantis {

bool IsPublicAddress(GInetAddress* address);

}  // namespace orvantis
