#!/usr/bin/env bash
# Our capture command against a headless browser's full-page screenshot, on
# the same generated pages, taking turns, with the ratios (ours / theirs):
#   - one page, the whole process (start to end), at 20,000 and 60,000 px;
#   - the capture alone: ours from the page loaded to the file written
#     (--timings: settle + tiles + write), theirs the screenshot call;
#   - eight 20,000 px pages in one process against one browser looping
#     over them, per picture.
# Needs Debian's `chromium` (apt-get install chromium) and npm; installs
# playwright-core from the npm registry into a folder of its own for this
# benchmark only (not a dependency of the program, not part of ./test.sh).
# Run under an X server is not needed: both sides draw off screen.
#
#   bench/peer_bench.sh [ORVANTIS_BINARY] [ROUNDS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
orvantis="${1:-$here/../build/orvantis}"
rounds="${2:-2}"
chromium="$(command -v chromium || true)"
if [[ -z "$chromium" ]]; then
  echo "peer_bench: Debian's chromium is missing (apt-get install chromium)" >&2
  exit 1
fi
tools="${PEER_BENCH_TOOLS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvantis-peer-bench}"
if [[ ! -d "$tools/node_modules/playwright-core" ]]; then
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-save --no-audit --no-fund playwright-core >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Pages of coloured 100 px cells, 1,800 px wide.
page() {  # height file
  node -e '
    const [h, file] = process.argv.slice(1);
    let cells = "";
    for (let y = 0; y < h / 100; ++y)
      for (let x = 0; x < 18; ++x)
        cells += `<div style="background:rgb(${(x * 40) % 256},${(y * 40) % 256},${(x + y) * 7 % 256})"></div>`;
    require("fs").writeFileSync(file, `<!doctype html><html><head><style>
      body { margin: 0; } main { display: grid; grid-template-columns: repeat(18, 100px);
      grid-auto-rows: 100px; width: 1800px; }</style></head><body><main>${cells}</main></body></html>`);
  ' "$1" "$2"
}
page 20000 "$work/p20000.html"
page 60000 "$work/p60000.html"

# The peer: one browser, the pages in turn in one tab of an 1,800 x 900 view;
# prints the milliseconds of each screenshot call.
cat > "$work/peer.js" <<'JS'
const { chromium } = require(process.env.PEER_TOOLS + '/node_modules/playwright-core');
(async () => {
  const [out, ...urls] = process.argv.slice(2);
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: process.env.PEER_CHROMIUM, args });
  const page = await browser.newPage({ viewport: { width: 1800, height: 900 } });
  const shots = [];
  for (let i = 0; i < urls.length; ++i) {
    await page.goto(urls[i], { waitUntil: 'load' });
    const start = performance.now();
    await page.screenshot({ path: `${out}-${i}.png`, fullPage: true });
    shots.push(performance.now() - start);
  }
  await browser.close();
  console.log(shots.map((ms) => ms.toFixed(0)).join(' '));
})();
JS

now_ms() { date +%s%3N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
export PEER_TOOLS="$tools" PEER_CHROMIUM="$chromium"

# Ours: whole milliseconds, and the capture alone summed over the report lines.
ours() {  # out-template urls...
  local out="$1"; shift
  local start end lines
  start=$(now_ms)
  lines=$(cd "$work" && "$orvantis" capture --timings -w 1808 -o "$out" "$@" 2>/dev/null)
  end=$(now_ms)
  local alone
  alone=$(grep -o '"settle_ms":[0-9]*,"tiles_ms":[0-9]*,"write_ms":[0-9]*' <<<"$lines" |
    awk -F'[:,]' '{ s += $2 + $4 + $6 } END { print s + 0 }')
  echo "$((end - start)) $alone"
}
theirs() {  # out urls...
  local out="$1"; shift
  local start end shots
  start=$(now_ms)
  shots=$(cd "$work" && node "$work/peer.js" "$work/$out" "$@" 2>/dev/null)
  end=$(now_ms)
  echo "$((end - start)) $(tr ' ' '\n' <<<"$shots" | awk '{ s += $1 } END { print s + 0 }')"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores online, load average (1/5/15 min) $(load)"
echo "ours: $orvantis ($("$orvantis" capture --version)); theirs: $chromium ($("$chromium" --version 2>/dev/null | head -1)), playwright-core $(node -p "require('$tools/node_modules/playwright-core/package.json').version")"
echo "ratio: ours / theirs (below 1: ours is faster); all PNG, 1,800 px wide pages, view 1,800 x 900"
echo

batch=()
for i in 0 1 2 3 4 5 6 7; do batch+=("file://$work/p20000.html?$i"); done
for round in $(seq 1 "$rounds"); do
  for h in 20000 60000; do
    url="file://$work/p$h.html"
    before=$(load)
    read -r o_whole o_alone < <(ours "one-$h.png" "$url")
    read -r t_whole t_alone < <(theirs "one-$h" "$url")
    printf '%-34s whole %6d / %6d ms = %s   capture alone %6d / %6d ms = %s   load %s -> %s\n' \
      "round $round, one $h px page" "$o_whole" "$t_whole" "$(ratio "$o_whole" "$t_whole")" \
      "$o_alone" "$t_alone" "$(ratio "$o_alone" "$t_alone")" "$before" "$(load)"
  done
  before=$(load)
  read -r o_whole _ < <(ours "batch-{n}.png" "${batch[@]}")
  read -r t_whole _ < <(theirs "batch" "${batch[@]}")
  printf '%-34s per picture %6d / %6d ms = %s   load %s -> %s\n' \
    "round $round, 8 x 20000 px pages" "$((o_whole / 8))" "$((t_whole / 8))" \
    "$(ratio "$o_whole" "$t_whole")" "$before" "$(load)"
done
echo
echo "machine at the end: load average (1/5/15 min) $(load)"
