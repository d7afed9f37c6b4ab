#!/usr/bin/env bash
# Prints apt source lines for Debian 12 (bookworm, main), one a line, made
# from this machine's own apt configuration: the archive and security
# mirrors it already uses, so no mirror is written in the repository.
# Used by check-clean-root.sh and build-image.sh (for mmdebstrap).
set -euo pipefail
mapfile -t targets < <(apt-get indextargets --format '$(REPO_URI) $(LABEL)' 'Created-By: Packages' | sort -u)
archive=
security=
for target in "${targets[@]}"; do
  read -r uri label <<<"$target"
  case $label in
    Debian) archive=${archive:-$uri} ;;
    Debian-Security) security=${security:-$uri} ;;
  esac
done
if [ -z "$archive" ]; then
  echo "No Debian archive in this machine's apt sources (apt-get update first?)" >&2
  exit 1
fi
echo "deb $archive bookworm main"
echo "deb $archive bookworm-updates main"
[ -z "$security" ] || echo "deb $security bookworm-security main"
