#!/bin/sh
# validate_desktop_file.sh TOOL FILE: checks a desktop entry
# (desktop-file-validate) or a metainfo file (appstreamcli). Exits 77, the
# skip code, when TOOL is not installed; fails on any error or warning.
tool=$1
file=$2
command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
case "$tool" in
  desktop-file-validate)
    # It exits 0 on warnings and hints, printing them: any output fails.
    output=$(desktop-file-validate "$file" 2>&1) || { echo "$output"; exit 1; }
    [ -z "$output" ] || { echo "$output"; exit 1; }
    ;;
  appstreamcli)
    appstreamcli validate --no-net "$file"
    ;;
  *)
    echo "unknown tool $tool"
    exit 2
    ;;
esac
