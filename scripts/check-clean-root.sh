#!/usr/bin/env bash
# Installs the Debian package in a clean, minimal Debian 12 root (made with
# mmdebstrap from this machine's own apt mirrors, none of the build
# packages in it), with the dependencies apt finds for it, and runs
# `orvantis capture` on a local page inside it (chroot): the picture must
# come out at the asked width. Needs root and downloads Debian packages
# (about 165 MB, a few minutes); not part of ./test.sh.
# Usage: sudo scripts/check-clean-root.sh [orvantis_<version>_<arch>.deb]
#   (default: the one scripts/build-deb.sh made in build-deb/)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "Run as root (mmdebstrap and chroot need it)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || scripts/install-deps.sh mmdebstrap
package=$(realpath "${1:-$(ls build-deb/orvantis_*.deb)}")
name=$(basename "$package")

work=$(mktemp -d /var/tmp/orvantis-clean-root.XXXXXX)
# --one-file-system: never into a mount left under the root.
trap 'rm -rf --one-file-system "$work"' EXIT
mapfile -t sources < <(scripts/debian-sources.sh)

# The page: tall enough to need more than one view height, Chinese text
# for the fonts the package recommends.
cat >"$work/page.html" <<'PAGE'
<!doctype html><meta charset="utf-8"><title>clean root</title>
<body style="margin:0"><h1>干净的系统</h1><div style="height:2500px;background:linear-gradient(#c00,#00c)"></div></body>
PAGE

# The root, in a folder: mmdebstrap runs the hooks in it with /proc, /sys
# and /dev mounted, and apt installs the package's dependencies and
# recommendations as it would for a user.
start=$(date +%s)
mmdebstrap --variant=apt --quiet \
  --customize-hook="copy-in $package /tmp" \
  --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$name" \
  --customize-hook='chroot "$1" dpkg-query -W -f="\${Installed-Size} KiB installed: \${Package} \${Version}\n" orvantis' \
  --customize-hook='chroot "$1" apt-get clean' \
  bookworm "$work/root" "${sources[@]}"
root_kib=$(du -sk "$work/root" | cut -f1)
# The page goes in now: mmdebstrap empties /tmp when it is done.
mkdir -p "$work/root/srv"
cp "$work/page.html" "$work/root/srv/page.html"

# The command, in the root. The engine's sandbox (bubblewrap) needs the
# root to be a mount point of its own: a private mount namespace binds the
# root onto itself, with /proc, /sys and /dev, and ends with the run.
unshare --mount --propagation private sh -c '
  set -e
  mount --rbind "$1" "$1"
  mount -t proc proc "$1/proc"
  mount --rbind /sys "$1/sys"
  mount --rbind /dev "$1/dev"
  chroot "$1" env -i HOME=/root PATH=/usr/bin:/bin LANG=C.UTF-8 NO_AT_BRIDGE=1 \
    orvantis capture -w 800 -o /srv/shot.png /srv/page.html >"$2/report.json"
' sh "$work/root" "$work"
cp "$work/root/srv/shot.png" "$work/shot.png"

echo "report: $(cat "$work/report.json")"
echo "the root with the package: $((root_kib / 1024)) MiB; made and run in $(($(date +%s) - start)) s"
# The picture: a PNG 792 pixels wide (800 less the view's frames) and as
# tall as the page.
signature=$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' \n')
width=$((16#$(od -An -tx1 -j16 -N4 "$work/shot.png" | tr -d ' \n')))
height=$((16#$(od -An -tx1 -j20 -N4 "$work/shot.png" | tr -d ' \n')))
if [ "$signature" != 89504e470d0a1a0a ] || [ "$width" -ne 792 ] || [ "$height" -lt 2500 ]; then
  echo "FAILED: the picture is not a 792-pixel-wide PNG of the whole page (${width} x ${height})" >&2
  exit 1
fi
echo "OK: orvantis capture made a ${width} x ${height} PNG in a clean Debian 12 root"
