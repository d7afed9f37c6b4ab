#!/usr/bin/env bash
# Installs what is missing, builds Orvantis (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANTIS_BUILD_TESTS=OFF -DORVANTIS_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)" --target orvantis

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Orvantis under Xvfb (a virtual 1920x1080 screen)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/orvantis
fi
exec build/orvantis
