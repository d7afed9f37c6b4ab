#!/usr/bin/env bash
# Builds the Debian package orvantis_<version>_<arch>.deb from the tree (a
# Release build in build-deb/, then CPack's DEB generator, whose
# dependencies dpkg-shlibdeps finds from the binary) and checks it with
# lintian when lintian is installed. Prints the package's path last.
# Usage: scripts/build-deb.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

# The build packages, and dpkg-shlibdeps (dpkg-dev).
scripts/install-deps.sh dpkg-dev >&2

# Debian's hardened build flags (stack protector, fortified functions,
# read-only relocations bound at start), as Debian builds its packages.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" -DORVANTIS_BUILD_TESTS=OFF -DORVANTIS_BUILD_BENCH=OFF >&2
cmake --build "$build" -j"$(nproc)" >&2
rm -f "$build"/orvantis_*.deb
(cd "$build" && cpack -G DEB >&2)
package=$(ls "$build"/orvantis_*.deb)

if command -v lintian >/dev/null; then
  # Errors fail the build; warnings are printed (README says which remain).
  lintian --fail-on error "$package" >&2
fi
echo "$package"
