#!/usr/bin/env bash
# The cluster path on one machine: N containers of the image at once, each
# given JOB_COMPLETION_INDEX as an indexed job's scheduler gives it and,
# as docs/capture-job.yaml mounts it, a folder of its own (shard-<index>) of
# one shared folder, run with the manifest's arguments on a list of
# generated pages served by a local web server. Three runs, each checked:
#   1. N containers: every picture made, each by one container only;
#   2. one container with the whole list: the same files, byte for byte
#      (the time of 1 against 2 is printed);
#   3. N containers again, the one with the largest share killed (SIGKILL,
#      as a lost machine) after its first picture, then started again: the
#      rerun makes exactly the pictures missing, skips the rest, and the
#      pictures are those of 1.
# The containers run in a podman network made for the run (removed at the
# end), where the host's loopback cannot be reached; the web server is in
# that network too. -N names another network; -N host shares the host's
# network, loopback included, and the server then listens on 127.0.0.1.
# Needs podman and the image (scripts/build-image.sh) and python3 for the
# web server. Exits 1 on any failed check, 2 on a wrong argument.
# Usage: scripts/cluster-run.sh [-n CONTAINERS] [-p PAGES] [-w WIDTHS] [-i IMAGE] [-N NETWORK] [-k]
#   defaults: -n 4 -p 24 -w 375,1400, the image orvantis:<version>, a
#   network of its own; -k keeps the work folder (pages, pictures, reports)
#   and prints it.
# ORVANTIS_PODMAN_RUN_ARGS: more arguments for `podman run`, such as
# "--runtime runc --ulimit nofile=1024:1024 --ulimit nproc=1024:1024" on a
# host whose default container runtime or limits do not work.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
refuse() { echo "cluster-run.sh: $1" >&2; exit 2; }
count=4
pages=24
widths=375,1400
image=orvantis:$(sed -n 's/^project(Orvantis VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
network=
keep=no
while getopts n:p:w:i:N:k option; do
  case $option in
    n) count=$OPTARG ;;
    p) pages=$OPTARG ;;
    w) widths=$OPTARG ;;
    i) image=$OPTARG ;;
    N) network=$OPTARG ;;
    k) keep=yes ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] || refuse "unexpected argument: $1"
# A positive whole number, without leading zeros (bash would read 010 as 8).
positive() { [[ $1 =~ ^[1-9][0-9]{0,5}$ ]]; }
positive "$count" || refuse "-n takes the number of containers, 1 or more: '$count'"
positive "$pages" || refuse "-p takes the number of pages, 1 or more: '$pages'"
IFS=, read -r -a width_list <<<"$widths"
[ ${#width_list[@]} -gt 0 ] || refuse "-w takes widths in pixels, separated by commas: '$widths'"
for width in "${width_list[@]}"; do
  positive "$width" || refuse "-w takes widths in pixels, separated by commas: '$widths'"
done
read -r -a run_args <<<"${ORVANTIS_PODMAN_RUN_ARGS:-}"
podman image exists "$image" || { echo "No image $image: run scripts/build-image.sh" >&2; exit 1; }
pictures=$((pages * ${#width_list[@]}))

work=$(mktemp -d /var/tmp/orvantis-cluster.XXXXXX)
server=
run_id=$$
own_network=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  podman ps -q --filter "name=orvantis-cluster-$run_id-" | xargs -r podman kill >/dev/null 2>&1 || true
  [ -z "$own_network" ] || podman network rm -f "$own_network" >/dev/null 2>&1 || true
  # Without root, the pictures belong to the image's user as mapped into
  # this user's namespace.
  if [ "$keep" = yes ]; then
    echo "kept: $work" >&2
  else
    rm -rf "$work" 2>/dev/null || podman unshare rm -rf "$work"
  fi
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

# The network, and the web server in it. The server is this machine's
# python3, run in the network namespace of a container of its own that
# only sleeps (orvantis-cluster-<id>-pages): the job's containers reach it
# across the network's bridge at that container's address, not through
# the host. (A bridge takes the lowest hardware address of the containers
# attached to it, so it changes as they come and go; a container that has
# just learnt the old one cannot reach the host for seconds, and a load can
# fail then.) With -N host, the server listens on the host's 127.0.0.1.
if [ -z "$network" ]; then
  network=orvantis-cluster-$run_id
  podman network create "$network" >/dev/null
  own_network=$network
fi
in_network=()
address=127.0.0.1
if [ "$network" != host ]; then
  pages_container=orvantis-cluster-$run_id-pages
  podman run -d --rm --name "$pages_container" --network "$network" "${run_args[@]}" \
    --entrypoint sleep "$image" infinity >/dev/null
  address=$(podman inspect --format '{{range .NetworkSettings.Networks}}{{.IPAddress}}{{end}}' "$pages_container")
  pid=$(podman inspect --format '{{.State.Pid}}' "$pages_container")
  # Without root, the namespace belongs to podman's user namespace.
  [ "$(id -u)" -eq 0 ] || in_network=(podman unshare)
  in_network+=(nsenter --net="/proc/$pid/ns/net")
fi
"${in_network[@]}" python3 -u - "$address" "$work/site" >"$work/server.log" 2>&1 <<'SERVER' &
import functools, http.server, socketserver, sys
class Server(http.server.ThreadingHTTPServer):
    def server_bind(self):
        # Without the name look-up of HTTPServer.server_bind.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[2])
with Server((sys.argv[1], 0), handler) as server:
    print("port", server.server_address[1], flush=True)
    server.serve_forever()
SERVER
server=$!
port=
for _ in $(seq 50); do
  port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "The web server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
for ((i = 1; i <= pages; i++)); do echo "http://$address:$port/p$i.html"; done >"$work/pages/pages.txt"

# One container of the job: index $1 of $2 shares into job folder $3 (its
# own folder of it, as the manifest's subPathExpr), its JSON lines to $4.
# The arguments are docs/capture-job.yaml's, but for private addresses: the
# pages come from a container on this run's own network, which is one. The
# image's user, not root,
# writes the pictures: :U gives it the shard folder.
run_index() {
  mkdir -p "$3/shard-$1"
  podman run --rm --name "orvantis-cluster-$run_id-$1" --network "$network" "${run_args[@]}" \
    -e JOB_COMPLETION_INDEX="$1" -v "$work/pages:/pages:ro" -v "$3/shard-$1:/shots:U" "$image" \
    --input=/pages/pages.txt --width="$widths" --output='/shots/{host}{path}-{width}.{ext}' \
    --shard-count="$2" --skip-existing --private-addresses=allow >"$4" 2>>"$work/containers.log"
}
# The job: N containers at once into job folder $1, reports $2-<index>.jsonl.
run_job() {
  local pids=() status=0
  for ((index = 0; index < count; index++)); do
    run_index "$index" "$count" "$1" "$2-$index.jsonl" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}
# The pictures of job folder $1 (not the temporary files of a killed run),
# each as shard-<index>/<name>.
pictures_in() { (cd "$1" && find . -mindepth 2 -type f ! -name '.*' -printf '%P\n') | sort; }
# The pictures' names, without their shard folders.
names_in() { pictures_in "$1" | cut -d/ -f2- | sort; }
# Job folder $1's pictures side by side in folder $2 (symbolic links), to
# be compared with another job's whatever their shares.
gather() {
  local picture
  mkdir "$2"
  pictures_in "$1" | while IFS= read -r picture; do
    mkdir -p "$2/$(dirname "${picture#*/}")"
    ln -s "$1/$picture" "$2/${picture#*/}" 2>/dev/null || true
  done
}
# The files the reports $@ say were made (none is not a failure).
made_in() { cat "$@" | sed -n '/"status":"ok"/s/.*"file":"\([^"]*\)".*/\1/p' | sort; }
failed=0
check() {
  if [ "$1" = "$2" ]; then echo "  ok: $3 ($1)"; else echo "  FAILED: $3: $1, not $2"; failed=1; fi
}
seconds() { date +%s.%N; }

echo "$pictures pictures ($pages pages x $widths), $count containers of $image, network $network"

echo "1. $count containers at once"
mkdir "$work/job"
start=$(seconds)
run_job "$work/job" "$work/job" || { echo "  a container failed (see $work/containers.log)"; failed=1; }
job_time=$(echo "$(seconds) - $start" | bc)
check "$(pictures_in "$work/job" | wc -l)" "$pictures" "pictures in the shard folders"
check "$(names_in "$work/job" | uniq -d | wc -l)" 0 "pictures in more than one shard folder"
check "$(made_in "$work"/job-*.jsonl | wc -l)" "$pictures" "pictures reported made"
victim=0
for ((index = 0; index < count; index++)); do
  made=$(made_in "$work/job-$index.jsonl" | wc -l)
  echo "     container $index made $made"
  [ "$made" -le "$(made_in "$work/job-$victim.jsonl" | wc -l)" ] || victim=$index
done
gather "$work/job" "$work/job.all"

echo "2. one container with the whole list"
mkdir "$work/one"
start=$(seconds)
run_index 0 1 "$work/one" "$work/one.jsonl" || { echo "  the container failed"; failed=1; }
one_time=$(echo "$(seconds) - $start" | bc)
gather "$work/one" "$work/one.all"
if diff -r "$work/job.all" "$work/one.all" >/dev/null; then
  echo "  ok: the same $(pictures_in "$work/one" | wc -l) files, byte for byte"
else
  echo "  FAILED: the files differ from those of the $count containers"
  failed=1
fi

share=$(made_in "$work/job-$victim.jsonl" | wc -l)
echo "3. $count containers, container $victim (the largest share, $share) killed after its first picture and started again"
if [ "$share" -lt 2 ]; then
  # Killed after its only picture, it would have nothing left to make.
  echo "  skipped: no container has more than one picture to make (more pages: -p)"
else
  mkdir "$work/kill"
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
  check "$(grep -c '"status":"skipped"' "$work/rerun.jsonl" || true)" "$((share - (pictures - before)))" \
    "pictures the rerun skipped (its share already made)"
  find "$work/kill" -type f -name '.*' -delete
  if diff -r "$work/job" "$work/kill" >/dev/null; then
    echo "  ok: the shard folders are those of run 1, byte for byte"
  else
    echo "  FAILED: the shard folders differ from those of run 1"
    failed=1
  fi
fi

printf 'time: %s containers %.1f s, one container %.1f s (%s cores)\n' "$count" "$job_time" "$one_time" "$(nproc)"
[ $failed -eq 0 ] && echo "every check passed" || echo "SOME CHECKS FAILED"
exit $failed
