#!/bin/sh
# Builds the fuzz targets and runs each for a while.
# Usage: fuzz/run.sh [seconds per target] [target ...]
# Targets: ini history integer (all by default). Each keeps its corpus in
# fuzz/corpus-NAME; crash inputs land in fuzz-build/artifacts.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build_dir="$source_dir/fuzz-build"
seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=${*:-ini history integer}

"$source_dir/scripts/install-deps.sh" clang-14 libclang-rt-14-dev

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$source_dir" -B "$build_dir" \
  -DORVANTIS_BUILD_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for name in $targets; do
  cmake --build "$build_dir" --target "fuzz_$name" -j 2 >/dev/null
done

mkdir -p "$build_dir/artifacts"
status=0
for name in $targets; do
  corpus="$here/corpus-$name"
  mkdir -p "$corpus"
  log="$build_dir/fuzz_$name.log"
  echo "== fuzz_$name for ${seconds}s"
  if ! "$build_dir/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$build_dir/artifacts/$name-" \
      >"$log" 2>&1; then
    status=1
    echo "   FAILED, see $log"
  fi
  # The last status line and libFuzzer's final statistics.
  grep -E '^#[0-9]+' "$log" | tail -n 1
  grep -E '^stat::' "$log" || true
done
exit $status
