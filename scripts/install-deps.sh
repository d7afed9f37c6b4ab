#!/usr/bin/env bash
# Installs the Debian packages Orvantis needs to build, run and test, when
# any is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libjpeg62-turbo-dev libpng-dev libjson-glib-dev
  googletest libgtest-dev
  xvfb xauth
  # Not needed, but present on desktops and many images: with them, X
  # clients start a message bus on demand, which the tests must not share.
  dbus-x11 at-spi2-core
  desktop-file-utils appstream
  groff-base man-db
  nodejs libxml2-utils
  fonts-noto-cjk adwaita-icon-theme
  # The zone database, for capture --timezone and its tests.
  tzdata
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
