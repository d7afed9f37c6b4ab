#!/bin/sh
# check_man_page.sh PAGE PROGRAM [ARGUMENT...]: checks a manual page (man(7)
# source) against the program it describes. groff must format it without a
# warning (-ww), and the option tags of its OPTIONS section (the line after
# each .TP) must name the same options, short and long, as
# `PROGRAM ARGUMENT... --help` lists. Every difference is named; exits 77,
# the skip code, when groff is not installed.
page=$1
shift
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
status=0

# -K utf-8: the page is UTF-8 (preconv), as man reads it, whatever the locale.
warnings=$(groff -K utf-8 -ww -man -Tutf8 -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  status=1
fi

# One line per option: its names, sorted ("--input -i").
names() {
  grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort | tr '\n' ' ' | sed 's/ $//'
}
help=$("$@" --help) || { echo "$* --help failed"; exit 1; }
# The option column: an indented line starting with a dash, up to the gap
# before its description.
from_help=$(printf '%s\n' "$help" | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' |
  while IFS= read -r line; do printf '%s\n' "$line" | sed 's/=.*//' | names; echo; done | sort)
from_page=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p;}' | sed 's/\\-/-/g; s/\\f.//g' |
  while IFS= read -r line; do printf '%s\n' "$line" | sed -E 's/^\.[A-Z]+ //; s/=.*//' | names; echo; done | sort)

only_help=$(printf '%s\n' "$from_help" | grep -vxF -- "$from_page")
only_page=$(printf '%s\n' "$from_page" | grep -vxF -- "$from_help")
if [ -n "$only_help" ]; then
  echo "in --help, not in $page:"
  printf '%s\n' "$only_help" | sed 's/^/  /'
  status=1
fi
if [ -n "$only_page" ]; then
  echo "in $page, not in --help:"
  printf '%s\n' "$only_page" | sed 's/^/  /'
  status=1
fi
[ $status -eq 0 ] && echo "$page: formats cleanly; its $(printf '%s\n' "$from_page" | wc -l) options match --help"
exit $status
