/*
 * Holds what the fuzz targets share: a check that prints the failed condition with its place and
 * aborts, which the fuzzer records as a crash, and a UTF-8 test that tolerates NUL.
 */
#pragma once

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

// assert() vanishes in release builds; fuzz checks must not.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace orvantis::fuzz {

// UTF-8 validity with NUL counted as an ordinary character.
inline bool IsUtf8AllowingNul(std::string_view text) {
  while (true) {
    size_t nul = text.find('\0');
    std::string_view piece = text.substr(0, nul);
    // GLib's validator rejects a NUL inside the given length, so each piece between NULs is tested
    // alone. "a\0b" is tested as "a" and "b".
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    text.remove_prefix(nul + 1);
  }
}

}  // namespace orvantis::fuzz
