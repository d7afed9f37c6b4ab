#!/usr/bin/env bash
# Our compare command against the command line of a widely used image-diff
# package, on the same generated PNG pairs, taking turns, with wall time,
# peak memory (/usr/bin/time -v) and the ratios ours / theirs:
#   - 1,400 x 20,000 and 1,400 x 1,000,000 pairs, each with one block
#     changed, and with a band inserted near the top (AFTER cut at BEFORE's
#     height, as the peer compares pictures of one size only).
# The peer loads both pictures whole; where it cannot, its failure and the
# reason it gave are printed instead of its figures.
# Needs npm and node; installs pixelmatch and pngjs from the npm registry
# into a folder of its own for this benchmark only (not a dependency of the
# program, not part of ./test.sh or ctest). No display is needed.
#
#   bench/compare_peer_bench.sh [ORVANTIS_BINARY] [COMPARE_BENCH_BINARY] [ROUNDS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
orvantis="${1:-$here/../build/orvantis}"
writer="${2:-$here/../build/bench/compare_bench}"
rounds="${3:-2}"
tools="${PEER_BENCH_TOOLS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvantis-compare-peer-bench}"
if [[ ! -d "$tools/node_modules/pixelmatch" || ! -d "$tools/node_modules/pngjs" ]]; then
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-save --no-audit --no-fund pixelmatch pngjs >/dev/null
fi
peer="$tools/node_modules/.bin/pixelmatch"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Runs a command under /usr/bin/time -v; prints "seconds peak_mb exit_status".
# Its standard error goes to $work/err, the time report to $work/time.
timed() {
  local status=0
  /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>"$work/err" || status=$?
  local wall peak
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
    for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' "$work/time")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$work/time")
  # time -v reports the command's own status as its exit status.
  echo "${wall:-0} ${peak:-0} $status"
}

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores online, load average (1/5/15 min) $(load)"
echo "ours: $orvantis ($("$orvantis" compare --version)); theirs: pixelmatch $(node -p "require('$tools/node_modules/pixelmatch/package.json').version") (pngjs $(node -p "require('$tools/node_modules/pngjs/package.json').version")), node $(node --version)"
echo "ratio: ours / theirs (below 1: ours is faster or smaller); both write a diff picture, default settings"
echo

for height in 20000 1000000; do
  for kind in block band; do
    "$writer" --write-pair "$kind" "$height" "$work/before.png" "$work/after.png"
    label="1,400 x $height, $kind"
    [[ $kind == block ]] && label="$label changed" || label="$label inserted"
    for round in $(seq 1 "$rounds"); do
      before=$(load)
      read -r o_s o_mb o_status < <(timed "$orvantis" compare "$work/before.png" "$work/after.png" \
        -o "$work/ours")
      o_regions=$(grep -o '"kind":"[a-z]*"' "$work/out" | cut -d'"' -f4 | sort | uniq -c |
        awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')
      read -r t_s t_mb t_status < <(timed node "$peer" "$work/before.png" "$work/after.png" \
        "$work/theirs.png")
      printf '%-34s round %d  ours %7.2f s %5d MB (exit %d; %s)\n' "$label" "$round" \
        "$o_s" "$o_mb" "$o_status" "${o_regions:-no regions}"
      # The peer exits 0 or 66 (pictures differ) when it compared them.
      if [[ $t_status == 0 || $t_status == 66 ]]; then
        printf '%-34s          theirs %5.2f s %5d MB (exit %d; %s)\n' "" "$t_s" "$t_mb" \
          "$t_status" "$(grep -i 'different pixels' "$work/out" | tr -s ' ' | head -1)"
        printf '%-34s          ratio time %s, memory %s   load %s -> %s\n' "" \
          "$(ratio "$o_s" "$t_s")" "$(ratio "$o_mb" "$t_mb")" "$before" "$(load)"
      else
        # Its own message goes to standard output, a thrown error to standard
        # error (the line naming the error, then node's trace).
        reason=$(cat "$work/out" "$work/err" | grep -m1 -E 'Error|dimensions' || true)
        [[ -n $reason ]] || reason=$(cat "$work/out" "$work/err" | grep -v '^\s*at ' | tail -2 |
          tr '\n' ' ')
        printf '%-34s          theirs FAILED after %.2f s, peak %d MB, exit %d: %s\n' "" \
          "$t_s" "$t_mb" "$t_status" "${reason:-no message}"
        printf '%-34s          load %s -> %s\n' "" "$before" "$(load)"
      fi
      rm -rf "$work/ours" "$work/theirs.png"
    done
  done
done
echo
echo "machine at the end: load average (1/5/15 min) $(load)"
