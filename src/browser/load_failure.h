#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

namespace orvantis {

// Why the engine could not load a page, in the user's words; nothing when
// the failure is none to show (a load stopped or replaced by another, a
// download, content a plug-in takes over).
std::optional<std::string> LoadFailureReason(const GError* error);

// What is wrong with a refused certificate, in the user's words.
std::string CertificateProblems(GTlsCertificateFlags flags);

}  // namespace orvantis
