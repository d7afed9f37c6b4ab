#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds Orvantis with its
# tests and runs every test (unit, sanitizer and integration) under Xvfb.
# Exits as the tests do.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# Formatting first, before a long build: every C++ file as clang-format
# formats it with the tree's .clang-format.
mapfile -d '' sources < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if ! report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
  echo "Not formatted as .clang-format asks (run clang-format -i on them):" >&2
  files=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning)' <<<"$report" | cut -d: -f1 | sort -u)
  sed 's/^/  /' <<<"${files:-$report}" >&2
  exit 1
fi

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_BUILD_TESTS=ON -DORVANTIS_BUILD_BENCH=ON \
  -DORVANTIS_WARNINGS_AS_ERRORS=ON
cmake --build build-test -j"$(nproc)"

# The integration tests need an X server; each test process makes its own
# session (home, runtime folder, message bus: HACKING.md, Tests), so they
# share only the display. The accessibility bridge is not wanted, and the
# file chooser's settings stay in memory.
export NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=memory
# -noreset: the server would otherwise reset whenever its last client
# leaves, and a test starting at that moment could not connect.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir build-test --output-on-failure -j2 --timeout 600
