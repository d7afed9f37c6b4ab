/*
 * Turns the engine's load errors and certificate flags into texts for the user. LoadFailureReason
 * picks one text by error domain and then code, or returns nullopt, on which WebKitEngine's
 * load-failed handler neither records nor shows a failure. CertificateProblems joins the texts of
 * the flags it knows. Neither keeps state between calls.
 */
#include "browser/load_failure.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "base/texts.h"

namespace orvantis {

std::optional<std::string> LoadFailureReason(const GError* error) {
  // A missing error is still a failed load, so it gets the general text; nullopt would hide it.
  if (!error) return texts::kLoadFailedOther;
  // Codes are numbered within their domain, so the domain is compared first.
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:
        return std::nullopt;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
        return texts::kLoadFailedFileMissing;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
        return texts::kLoadFailedUnknownScheme;
      default:
        return texts::kLoadFailedOther;
    }
  }
  if (error->domain == WEBKIT_POLICY_ERROR) {
    switch (error->code) {
      case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE:
        return std::nullopt;
      case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT:
        return texts::kLoadFailedRestrictedPort;
      default:
        return texts::kLoadFailedCannotShow;
    }
  }
  // Other plug-in codes match no later test and reach the general text at the end.
  if (error->domain == WEBKIT_PLUGIN_ERROR && error->code == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) {
    return std::nullopt;
  }
  if (error->domain == G_RESOLVER_ERROR) return texts::kLoadFailedHostNotFound;
  if (error->domain == G_TLS_ERROR) return texts::kLoadFailedTls;
  if (error->domain == SOUP_SESSION_ERROR && error->code == SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS) {
    return texts::kLoadFailedTooManyRedirects;
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return std::nullopt;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return texts::kLoadFailedRefused;
      case G_IO_ERROR_TIMED_OUT:
        return texts::kLoadFailedTimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
        return texts::kLoadFailedNoNetwork;
      case G_IO_ERROR_CONNECTION_CLOSED:
        return texts::kLoadFailedConnectionLost;
      case G_IO_ERROR_NOT_FOUND:
        return texts::kLoadFailedFileMissing;
      default:
        break;
    }
  }
  return texts::kLoadFailedOther;
}

std::string CertificateProblems(GTlsCertificateFlags flags) {
  static const std::pair<GTlsCertificateFlags, const char*> kProblems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, texts::kCertificateUnknownIssuer},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, texts::kCertificateWrongSite},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, texts::kCertificateNotYetValid},
      {G_TLS_CERTIFICATE_EXPIRED, texts::kCertificateExpired},
      {G_TLS_CERTIFICATE_REVOKED, texts::kCertificateRevoked},
      {G_TLS_CERTIFICATE_INSECURE, texts::kCertificateInsecure},
  };
  std::string text;
  // Texts come in table order: an expired certificate from an unknown issuer gives the issuer's
  // text, the separator, then the expiry text.
  for (const auto& [flag, words] : kProblems) {
    if (!(flags & flag)) continue;
    if (!text.empty()) text += texts::kListSeparator;
    text += words;
  }
  // No flags, or only ones outside the table such as G_TLS_CERTIFICATE_GENERIC_ERROR, leave the
  // text empty, and the general one stands in.
  return text.empty() ? texts::kCertificateInvalid : text;
}

}  // namespace orvantis
