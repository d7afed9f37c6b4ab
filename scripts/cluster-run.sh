#!/usr/bin/env bash
# The cluster path on one machine: N containers of the image at once, each
# given JOB_COMPLETION_INDEX as an indexed job's scheduler gives it, all
# writing to one shared folder, run with the arguments of
# docs/capture-job.yaml on a list of generated pages served by a local web
# server. Three runs, each checked:
#   1. N containers: every picture made, each by one container only;
#   2. one container with the whole list: the same files, byte for byte
#      (the time of 1 against 2 is printed);
#   3. N containers again, one of them killed (SIGKILL, as a lost machine)
#      after its first picture, then started again: the rerun makes exactly
#      the pictures missing, skips the rest, and the folder is that of 1.
# Needs podman and the image (scripts/build-image.sh) and python3 for the
# web server. Exits 1 on any failed check.
# Usage: scripts/cluster-run.sh [-n CONTAINERS] [-p PAGES] [-w WIDTHS] [-i IMAGE] [-k]
#   defaults: -n 4 -p 24 -w 375,1400, the image orvantis:<version>;
#   -k keeps the work folder (pages, pictures, reports) and prints it.
# ORVANTIS_PODMAN_RUN_ARGS: more arguments for `podman run`, such as
# "--runtime runc --ulimit nofile=1024:1024 --ulimit nproc=1024:1024" on a
# host whose default container runtime or limits do not work.
set -euo pipefail
cd "$(dirname "$0")/.."
count=4
pages=24
widths=375,1400
image=orvantis:$(sed -n 's/^project(Orvantis VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
keep=no
while getopts n:p:w:i:k option; do
  case $option in
    n) count=$OPTARG ;;
    p) pages=$OPTARG ;;
    w) widths=$OPTARG ;;
    i) image=$OPTARG ;;
    k) keep=yes ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
read -r -a run_args <<<"${ORVANTIS_PODMAN_RUN_ARGS:-}"
podman image exists "$image" || { echo "No image $image: run scripts/build-image.sh" >&2; exit 1; }
IFS=, read -r -a width_list <<<"$widths"
pictures=$((pages * ${#width_list[@]}))

work=$(mktemp -d /var/tmp/orvantis-cluster.XXXXXX)
server=
run_id=$$
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  podman ps -q --filter "name=orvantis-cluster-$run_id-" | xargs -r podman kill >/dev/null 2>&1 || true
  if [ "$keep" = yes ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The pages: each a different height, with text and colour bands.
mkdir -p "$work/site" "$work/pages"
for ((i = 1; i <= pages; i++)); do
  {
    echo "<!doctype html><meta charset=utf-8><title>page $i</title><body style='margin:0;font:16px sans-serif'>"
    echo "<h1>第 $i 页</h1>"
    for ((band = 0; band < 4 + i % 5; band++)); do
      echo "<div style='height:600px;background:hsl($((i * 37 + band * 53 % 360)),60%,70%)'>"
      echo "<p>Page $i, band $band: the quick brown fox jumps over the lazy dog. 敏捷的棕色狐狸跳过了懒狗。</p></div>"
    done
  } >"$work/site/p$i.html"
done
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 50); do
  port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "The web server did not start" >&2; exit 1; }
for ((i = 1; i <= pages; i++)); do echo "http://127.0.0.1:$port/p$i.html"; done >"$work/pages/pages.txt"

# One container of the job: index $1 of $2 shares into folder $3, its JSON
# lines to $4. The arguments are docs/capture-job.yaml's.
run_index() {
  podman run --rm --name "orvantis-cluster-$run_id-$1" --network host "${run_args[@]}" \
    -e JOB_COMPLETION_INDEX="$1" -v "$work/pages:/pages:ro" -v "$3:/shots" "$image" \
    --input=/pages/pages.txt --width="$widths" --output='/shots/{host}{path}-{width}.{ext}' \
    --shard-count="$2" --skip-existing >"$4" 2>>"$work/containers.log"
}
# The job: N containers at once into folder $1, reports $2-<index>.jsonl.
run_job() {
  local pids=() status=0
  for ((index = 0; index < count; index++)); do
    run_index "$index" "$count" "$1" "$2-$index.jsonl" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}
# The pictures in folder $1 (not the temporary files of a killed run).
pictures_in() { find "$1" -type f ! -name '.*' -printf '%f\n' | sort; }
# The files the reports $@ say were made.
made_in() { cat "$@" | grep '"status":"ok"' | grep -o '"file":"[^"]*"' | sort; }
failed=0
check() {
  if [ "$1" = "$2" ]; then echo "  ok: $3 ($1)"; else echo "  FAILED: $3: $1, not $2"; failed=1; fi
}
seconds() { date +%s.%N; }

echo "$pictures pictures ($pages pages x $widths), $count containers of $image"

echo "1. $count containers at once"
mkdir "$work/job"
start=$(seconds)
run_job "$work/job" "$work/job" || { echo "  a container failed (see $work/containers.log)"; failed=1; }
job_time=$(echo "$(seconds) - $start" | bc)
check "$(pictures_in "$work/job" | wc -l)" "$pictures" "pictures in the shared folder"
check "$(made_in "$work"/job-*.jsonl | wc -l)" "$pictures" "pictures reported made"
check "$(made_in "$work"/job-*.jsonl | uniq -d | wc -l)" 0 "pictures made by more than one container"
for ((index = 0; index < count; index++)); do
  echo "     container $index made $(made_in "$work/job-$index.jsonl" | wc -l)"
done

echo "2. one container with the whole list"
mkdir "$work/one"
start=$(seconds)
run_index 0 1 "$work/one" "$work/one.jsonl" || { echo "  the container failed"; failed=1; }
one_time=$(echo "$(seconds) - $start" | bc)
if diff -r "$work/job" "$work/one" >/dev/null; then
  echo "  ok: the same $(pictures_in "$work/one" | wc -l) files, byte for byte"
else
  echo "  FAILED: the files differ from those of the $count containers"
  failed=1
fi

echo "3. $count containers, one killed after its first picture and started again"
mkdir "$work/kill"
victim=$((count > 1 ? 1 : 0))
run_job "$work/kill" "$work/kill" &
job=$!
for _ in $(seq 600); do
  grep -q '"status":"ok"' "$work/kill-$victim.jsonl" 2>/dev/null && break
  sleep 0.1
done
if podman kill --signal KILL "orvantis-cluster-$run_id-$victim" >/dev/null 2>&1; then
  echo "     killed container $victim after $(made_in "$work/kill-$victim.jsonl" | wc -l) pictures"
else
  echo "  FAILED: container $victim ended before it could be killed (more pages: -p)"
  failed=1
fi
wait "$job" || true
before=$(pictures_in "$work/kill" | wc -l)
leftovers=$(find "$work/kill" -type f -name '.*' | wc -l)
echo "     $before of $pictures pictures made; $leftovers temporary files left by the killed container"
run_index "$victim" "$count" "$work/kill" "$work/rerun.jsonl" || { echo "  the rerun failed"; failed=1; }
check "$(made_in "$work/rerun.jsonl" | wc -l)" "$((pictures - before))" "pictures the rerun made (those missing)"
check "$(made_in "$work"/kill-*.jsonl "$work/rerun.jsonl" | uniq -d | wc -l)" 0 "pictures made twice"
# The victim's share is what its container made in run 1.
share=$(made_in "$work/job-$victim.jsonl" | wc -l)
check "$(grep -c '"status":"skipped"' "$work/rerun.jsonl" || true)" "$((share - (pictures - before)))" \
  "pictures the rerun skipped (its share already made)"
find "$work/kill" -type f -name '.*' -delete
if diff -r "$work/job" "$work/kill" >/dev/null; then
  echo "  ok: the folder is that of run 1, byte for byte"
else
  echo "  FAILED: the folder differs from that of run 1"
  failed=1
fi

printf 'time: %s containers %.1f s, one container %.1f s (%s cores)\n' "$count" "$job_time" "$one_time" "$(nproc)"
[ $failed -eq 0 ] && echo "every check passed" || echo "SOME CHECKS FAILED"
exit $failed
