#!/usr/bin/env bash
# check_job_manifest.sh MANIFEST CONTAINERFILE: the cluster job's manifest
# (docs/capture-job.yaml) runs its pods as the image's unprivileged user,
# without privileges, capabilities, a service account token or a writable
# root, with a deadline and CPU and memory bounds, each shard writing into a
# folder of its own, its pages kept off private addresses. Every missing or wrong field is named. Then a table of
# broken copies of MANIFEST, one fault each, shows that each fault is
# caught and named. No cluster, display or network needed.
set -u
manifest=$1
containerfile=$2

# The manifest as one "path value" line per scalar: keys joined by dots,
# sequence items by their index (spec.template.spec.containers.0.name
# capture). Reads the block style the manifest is written in, with flat
# flow collections ({a: b, c: d}, [a, b], {}, []), comments and quotes.
flatten() {
  awk '
    function path(   p, i) {
      p = ""
      for (i = 1; i <= depth; i++) p = p (i > 1 ? "." : "") name[i]
      return p
    }
    function unquote(v) {
      sub(/^[ \t]+/, "", v); sub(/[ \t]+$/, "", v)
      if (v ~ /^".*"$/ || v ~ /^\047.*\047$/) v = substr(v, 2, length(v) - 2)
      return v
    }
    function emit(p, v,   items, count, i, key) {
      sub(/^[ \t]+/, "", v); sub(/[ \t]+$/, "", v)
      if (v == "{}" || v == "[]") {
        print p " " v
      } else if (v ~ /^\{.*\}$/ || v ~ /^\[.*\]$/) {
        count = split(substr(v, 2, length(v) - 2), items, ",")
        for (i = 1; i <= count; i++) {
          if (items[i] ~ /^[ \t]*$/) continue
          if (v ~ /^\{/) {
            key = items[i]; sub(/:.*/, "", key)
            sub(/^[^:]*:/, "", items[i])
            print p "." unquote(key) " " unquote(items[i])
          } else {
            print p "." (i - 1) " " unquote(items[i])
          }
        }
      } else {
        print p " " unquote(v)
      }
    }
    /^[ \t]*(#.*)?$/ || /^---/ { next }
    {
      line = $0
      sub(/[ \t]+#.*$/, "", line)
      indent = match(line, /[^ ]/) - 1
      text = substr(line, indent + 1)
      while (depth > 0 && level[depth] >= indent) depth--
      if (text ~ /^-( |$)/) {
        parent = path()
        depth++; level[depth] = indent; name[depth] = items_of[parent]++
        text = substr(text, 3); indent += 2
        if (text == "") next
        if (text !~ /^[^ "\047{\[][^:]*:( |$)/) { emit(path(), text); next }
      }
      key = text; sub(/: .*$/, "", key); sub(/:$/, "", key)
      value = substr(text, length(key) + 2)
      if (value ~ /^[ \t]*$/) {
        depth++; level[depth] = indent; name[depth] = unquote(key)
      } else {
        depth++; name[depth] = unquote(key)
        emit(path(), value)
        depth--
      }
    }
  ' "$1"
}

# The manifest being checked, flattened: field[PATH] is its value.
declare -A field
# items PATH: the values of the sequence PATH (PATH.0, PATH.1, ...), one a line.
items() {
  local i=0
  while [ -n "${field[$1.$i]+set}" ]; do echo "${field[$1.$i]}"; i=$((i + 1)); done
}
# mount_of FOLDER: the index of the container's volume mount that holds
# FOLDER (the longest mount path above it); empty when none does.
mount_of() {
  local i=0 at best= best_length=0
  while at=${field[$container.volumeMounts.$i.mountPath]-} && [ -n "$at" ]; do
    if [[ $1/ == "${at%/}"/* && ${#at} -gt $best_length ]]; then best=$i; best_length=${#at}; fi
    i=$((i + 1))
  done
  echo "$best"
}
# is_empty_dir FOLDER: FOLDER is on a volume mount of an emptyDir volume.
is_empty_dir() {
  local mount volume i=0
  mount=$(mount_of "$1")
  [ -n "$mount" ] || return 1
  volume=${field[$container.volumeMounts.$mount.name]-}
  while [ -n "${field[$pod.volumes.$i.name]-}" ]; do
    if [ "${field[$pod.volumes.$i.name]}" = "$volume" ]; then
      [ -n "${field[$pod.volumes.$i.emptyDir]+set}" ] && return 0
      [[ " ${!field[*]} " == *" $pod.volumes.$i.emptyDir."* ]]
      return
    fi
    i=$((i + 1))
  done
  return 1
}
# effective FIELD: FIELD of the container's securityContext, else of the
# pod's, as the container's overrides the pod's.
effective() {
  echo "${field[$container.securityContext.$1]-${field[$pod.securityContext.$1]-}}"
}

pod=spec.template.spec
container=$pod.containers.0
uid=$(sed -n 's/^USER \([0-9]*\).*/\1/p' "$containerfile")
home=$(sed -n 's/^ENV .*HOME=\([^ ]*\).*/\1/p' "$containerfile")

# check MANIFEST: prints each fault of MANIFEST, one a line; none when it
# has none.
check() {
  local path value folder mount name
  field=()
  while read -r path value; do field[$path]=$value; done < <(flatten "$1")
  [ -n "${field[$container.name]-}" ] || { echo "no container in the pod"; return; }
  [ "$(effective runAsNonRoot)" = true ] || echo "runAsNonRoot is not true"
  [ -n "$uid" ] || echo "the Containerfile names no numeric USER"
  value=$(effective runAsUser)
  [ "$value" = "$uid" ] || echo "runAsUser is '$value', not the image's user $uid"
  [ "$(effective seccompProfile.type)" = RuntimeDefault ] || echo "the seccomp profile is not RuntimeDefault"
  [ "${field[$container.securityContext.allowPrivilegeEscalation]-}" = false ] ||
    echo "allowPrivilegeEscalation is not false"
  items "$container.securityContext.capabilities.drop" | grep -qx ALL ||
    echo "the capabilities dropped are not ALL"
  [ "${field[$container.securityContext.readOnlyRootFilesystem]-}" = true ] ||
    echo "readOnlyRootFilesystem is not true"
  [ "${field[$pod.automountServiceAccountToken]-}" = false ] ||
    echo "automountServiceAccountToken is not false"
  [[ ${field[spec.activeDeadlineSeconds]-} =~ ^[1-9][0-9]*$ ]] || echo "no activeDeadlineSeconds"
  for name in requests.cpu requests.memory limits.cpu limits.memory; do
    [ -n "${field[$container.resources.$name]-}" ] || echo "no $name"
  done

  # The root is read-only: the folders the command writes must be mounted.
  for folder in /tmp ${home:-/home}; do
    is_empty_dir "$folder" || echo "$folder is not an emptyDir volume (the root is read-only)"
  done

  # Each shard writes into a folder of its own: the volume mount holding
  # the --output folder takes its subfolder from the shard's index.
  value=$(items "$container.args" | sed -n 's/^--output=//p; s/^-o//p')
  mount=$(mount_of "$(dirname "${value:-/}")")
  if [ -z "$value" ] || [ -z "$mount" ]; then
    echo "the output folder is on no volume"
  elif [[ ${field[$container.volumeMounts.$mount.subPathExpr]-} != *'$(JOB_COMPLETION_INDEX)'* ]]; then
    echo "the output folder is not the shard's own (no subPathExpr with \$(JOB_COMPLETION_INDEX))"
  fi
  value=$(items "$container.args" | sed -n 's/^--shard-count=//p')
  [ "$value" = "${field[spec.completions]-}" ] ||
    echo "--shard-count is '$value', not completions (${field[spec.completions]-})"
  [ "${field[spec.completionMode]-}" = Indexed ] || echo "completionMode is not Indexed"
  # Pages stay off the cluster's own and private networks.
  items "$container.args" | grep -qx -- '--private-addresses=refuse' ||
    echo "the args do not keep pages off private addresses (--private-addresses=refuse)"
}

faults=$(check "$manifest")
if [ -n "$faults" ]; then
  echo "$manifest:"
  sed 's/^/  /' <<<"$faults"
  exit 1
fi

# The table: a sed edit that breaks the manifest one way, and the fault the
# check must name for it.
status=0
rows=0
copy=$(mktemp)
trap 'rm -f "$copy"' EXIT
while IFS='|' read -r edit expected; do
  rows=$((rows + 1))
  sed "$edit" "$manifest" >"$copy"
  if cmp -s "$manifest" "$copy"; then
    echo "the edit '$edit' changes nothing in $manifest: mend the table"
    status=1
    continue
  fi
  faults=$(check "$copy")
  if ! grep -qF -- "$expected" <<<"$faults"; then
    echo "'$edit' is not caught as '$expected'; the check said: ${faults:-nothing}"
    status=1
  fi
done <<'TABLE'
/runAsNonRoot:/d|runAsNonRoot is not true
0,/runAsNonRoot: true/!s/runAsNonRoot: true/runAsNonRoot: false/|runAsNonRoot is not true
s/runAsUser: [0-9]*/runAsUser: 0/|runAsUser is '0'
s/allowPrivilegeEscalation: false/allowPrivilegeEscalation: true/|allowPrivilegeEscalation is not false
/- ALL/d|the capabilities dropped are not ALL
s/RuntimeDefault/Unconfined/|the seccomp profile is not RuntimeDefault
s/readOnlyRootFilesystem: true/readOnlyRootFilesystem: false/|readOnlyRootFilesystem is not true
/automountServiceAccountToken/d|automountServiceAccountToken is not false
/activeDeadlineSeconds:/d|no activeDeadlineSeconds
/limits:/,/memory:/{/cpu:/d}|no limits.cpu
s#mountPath: /tmp#mountPath: /scratch#|/tmp is not an emptyDir volume
/subPathExpr:/d|the output folder is not the shard's own
s/--shard-count=[0-9]*/--shard-count=3/|--shard-count is '3'
/--private-addresses=refuse/d|the args do not keep pages off private addresses
TABLE
[ $status -eq 0 ] && echo "$manifest: every field as required; each of $rows broken copies caught"
exit $status
