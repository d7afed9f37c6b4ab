#!/usr/bin/env bash
# Installs what is missing, builds Orvantis with its tests and runs every
# test (unit, sanitizer and integration) under Xvfb. Exits as the tests do.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_BUILD_TESTS=ON -DORVANTIS_BUILD_BENCH=ON \
  -DORVANTIS_WARNINGS_AS_ERRORS=ON
cmake --build build-test -j"$(nproc)"

# The integration tests need an X server; the accessibility bus is not wanted.
export NO_AT_BRIDGE=1
# No session bus under Xvfb: keep the file chooser's settings in memory.
export GSETTINGS_BACKEND=memory
# -noreset: the server would otherwise reset whenever its last client
# leaves, and a test starting at that moment could not connect.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir build-test --output-on-failure -j2 --timeout 600
