#!/usr/bin/env bash
# check_completion.sh SCRIPT PROGRAM: the bash completion SCRIPT parses
# (bash -n), offers every option `PROGRAM capture --help` lists, and
# completes a table of command lines as a user would press Tab on them.
# Each failing line is named.
set -u
script=$1
program=$(realpath "$2")
bash -n "$script" || exit 1
# shellcheck source=/dev/null
source "$script"

status=0
# complete LINE: COMPREPLY, sorted, one a line, for the last word of LINE
# (a line ending in a space completes an empty word). Words are split as
# bash splits them for completion, "=" apart.
complete_line() {
  local line=$1
  COMP_WORDS=()
  local word
  for word in $(sed 's/=/ = /g' <<<"$line"); do COMP_WORDS+=("$word"); done
  [[ $line == *' ' || $line == *= ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _orvantis
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
  local got
  got=$(complete_line "$1")
  if [[ $got != "$2" ]]; then
    echo "'$1<Tab>' gives '$got', not '$2'"
    status=1
  fi
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/pages.txt" "$dir/page.html"
cd "$dir" || exit 1

expect 'orvantis ca' 'capture'
expect 'orvantis co' 'compare'
expect 'orvantis compare --incl' '--include-antialiasing'
expect 'orvantis compare pages' 'pages.txt'
expect 'orvantis capture --compare' '--compare-with'
expect 'orvantis --ver' '--version'
expect 'orvantis capture --for' '--format'
expect 'orvantis capture --shard' '--shard --shard-count'
expect 'orvantis capture --format ' 'bmp jpeg png'
expect 'orvantis capture --format=j' 'jpeg'
expect 'orvantis capture --scale ' '1 2'
expect 'orvantis capture -w 1' '1024 1400 1600'
expect 'orvantis capture --width=375,10' '375,1024'
expect 'orvantis capture -i pages' 'pages.txt'
expect 'orvantis capture --input=pages' 'pages.txt'
expect 'orvantis capture -i ' '- page.html pages.txt'
expect 'orvantis capture -w 800 page.' 'page.html'
# A value that is a number or a script is not a file name.
expect 'orvantis capture --height ' ''
expect 'orvantis capture --wait-for ' ''
expect 'orvantis capture --block ' ''
expect 'orvantis capture --header X' ''
# Headers from a file: its name after the '@'.
expect 'orvantis capture --header @pages' '@pages.txt'
expect 'orvantis capture --color-scheme ' 'dark light'
expect 'orvantis capture --cookies pages' 'pages.txt'
expect 'orvantis capture --auth ' ''
expect 'orvantis capture --timezone Asia/Tok' 'Asia/Tokyo'
expect 'orvantis capture --reduced' '--reduced-motion'

# The window takes no command but capture and compare.
expect 'orvantis page.' ''

# Every option of the command's --help is offered.
offered=" $(complete_line 'orvantis capture -') "
help=$("$program" capture --help) || { echo "$program capture --help failed"; exit 1; }
# The names at the start of each option's line, not the words of its help
# (which may name other options or hyphenated words).
listed=$(sed -nE 's/^ +(-[A-Za-z], )?(--[A-Za-z][A-Za-z-]*).*/\1\2/p' <<<"$help" |
  grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort -u)
[[ -n $listed ]] || { echo "$program capture --help lists no option"; exit 1; }
for option in $listed; do
  if [[ $offered != *" $option "* ]]; then
    echo "'orvantis capture -<Tab>' does not offer $option"
    status=1
  fi
done
((status == 0)) && echo "completion: $(wc -w <<<"$listed") options offered, every line completes as expected"
exit $status
