#!/usr/bin/env bash
# Builds the container image orvantis:<version> (Containerfile) from the
# Debian package. When no debian:12 image is stored, and this is run as
# root with mmdebstrap at hand, it makes one from Debian's packages
# (mmdebstrap, from this machine's own apt mirrors) and stores it with
# `podman import` as debian:12; elsewhere `podman build` pulls debian:12 as
# usual (or set ORVANTIS_BASE=pull to skip the local base).
# Usage: scripts/build-image.sh [orvantis_<version>_<arch>.deb]
#   (default: the one scripts/build-deb.sh made in build-deb/, which this
#   runs when there is none)
# ORVANTIS_PODMAN_BUILD_ARGS: more arguments for `podman build`, such as
# "--runtime runc --ulimit nofile=1024:1024 --ulimit nproc=1024:1024" on a
# host whose default container runtime or limits do not work.
set -euo pipefail
cd "$(dirname "$0")/.."
read -r -a build_args <<<"${ORVANTIS_PODMAN_BUILD_ARGS:-}"

if [ $# -ge 1 ]; then
  package=$1
else
  package=$(ls build-deb/orvantis_*.deb 2>/dev/null | head -1 || true)
  [ -n "$package" ] || package=$(scripts/build-deb.sh | tail -1)
fi
# The package goes into the build context: a path inside the tree.
package=$(realpath --relative-to=. "$package")
case $package in
  ../* | /*) echo "The package must be inside the tree: $package" >&2; exit 1 ;;
esac
version=$(dpkg-deb -f "$package" Version)

if ! podman image exists debian:12 && [ "${ORVANTIS_BASE:-}" != pull ] &&
  [ "$(id -u)" -eq 0 ] && command -v mmdebstrap >/dev/null; then
  echo "Making the debian:12 base with mmdebstrap" >&2
  mapfile -t sources < <(scripts/debian-sources.sh)
  mmdebstrap --variant=minbase --quiet \
    --customize-hook='rm -rf "$1"/var/lib/apt/lists/* "$1"/var/cache/apt/*.bin' \
    bookworm - "${sources[@]}" |
    podman import --change 'CMD ["bash"]' - debian:12 >/dev/null
fi

podman build "${build_args[@]}" --build-arg "PACKAGE=$package" -t "orvantis:$version" -f Containerfile . >&2
podman image ls "orvantis:$version" >&2
echo "orvantis:$version"
