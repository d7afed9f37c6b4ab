#!/usr/bin/env bash
# Both cores for a batch of long pages: eight generated pages of 1,800 x
# 20,000 px to JPEG in one capture process, against the same eight split in
# two processes running at once (--shard 1/2 and --shard 2/2), taking turns.
# The addresses are chosen so that each share holds four pictures. Prints the
# wall time of each run, per picture, with the load average before and after.
#
#   bench/shard_bench.sh [ORVANTIS_BINARY] [ROUNDS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
orvantis="${1:-$here/../build/orvantis}"
rounds="${2:-2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Rows of cells, each cell a colour of its own, as tall as asked.
{
  printf '<!doctype html><html><head><meta charset="utf-8"><style>'
  printf 'body{margin:0;width:1800px}div{height:100px;display:flex}'
  printf 'span{flex:1;font:16px sans-serif;border-right:1px solid #000}</style></head><body>\n'
  for ((row = 0; row < 200; row++)); do
    printf '<div>'
    for ((cell = 0; cell < 6; cell++)); do
      printf '<span style="background:#%02x%02x%02x">%d,%d</span>' \
        $(((row * 37 + cell * 11) % 256)) $(((row * 13) % 256)) $(((cell * 40) % 256)) "$row" "$cell"
    done
    printf '</div>\n'
  done
  printf '</body></html>\n'
} > "$work/long.html"

width=1808
# The share of an address at a width, as --shard computes it.
share_of() {
  local hex
  hex="$(printf '%s\n%s' "$1" "$width" | sha256sum | cut -c1-16)"
  echo $(((0x${hex: -1} & 1) + 1))
}
pages=()
first=0
second=0
for ((n = 0; first + second < 8; n++)); do
  address="file://$work/long.html?$n"
  if [[ "$(share_of "$address")" == 1 ]]; then
    ((first < 4)) || continue
    first=$((first + 1))
  else
    ((second < 4)) || continue
    second=$((second + 1))
  fi
  pages+=("$address")
done

load() { cut -d' ' -f1-3 /proc/loadavg; }
seconds() { date +%s.%N; }
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $(nproc) cores"
for ((round = 1; round <= rounds; round++)); do
  rm -f "$work"/*.jpg
  before="$(load)"
  start="$(seconds)"
  "$orvantis" capture -w "$width" -o "$work/one-{n}.jpg" "${pages[@]}" > /dev/null
  one="$(echo "$(seconds) - $start" | bc)"
  echo "round $round, one process:    $one s, $(echo "scale=2; $one / 8" | bc) s a picture" \
    "(load $before -> $(load))"
  before="$(load)"
  start="$(seconds)"
  "$orvantis" capture -w "$width" -o "$work/two-{n}.jpg" --shard 1/2 "${pages[@]}" > /dev/null &
  "$orvantis" capture -w "$width" -o "$work/two-{n}.jpg" --shard 2/2 "${pages[@]}" > /dev/null
  wait
  two="$(echo "$(seconds) - $start" | bc)"
  echo "round $round, two processes:  $two s, $(echo "scale=2; $two / 8" | bc) s a picture" \
    "(load $before -> $(load))"
  echo "  pictures made: $(ls "$work"/one-*.jpg | wc -l) and $(ls "$work"/two-*.jpg | wc -l)"
done
