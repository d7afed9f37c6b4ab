# Bash completion of orvantis: its commands, the capture and compare commands' options,
# the widths of the window's list, the picture formats, and file names where
# a file is expected (a list with -i; an address may be a local file).
# Installed as share/bash-completion/completions/orvantis.

_orvantis_files() {
  if declare -F _filedir >/dev/null; then
    _filedir
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

_orvantis() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  local at=$COMP_CWORD
  ((at > 0)) && prev=${COMP_WORDS[at - 1]}
  # --option=value: bash splits the word at "=".
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]]; then
    ((at >= 2)) && prev=${COMP_WORDS[at - 2]}
  fi
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'capture compare --help --version' -- "$cur")
    return
  fi
  if [[ ${COMP_WORDS[1]} == compare ]]; then
    case $prev in
      -t | --threshold | --mask-rect) return ;;
    esac
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help --version --threshold --include-antialiasing
        --output --report --side-by-side --mask-rect -h -t -o' -- "$cur")
      return
    fi
    _orvantis_files
    return
  fi
  [[ ${COMP_WORDS[1]} == capture ]] || return

  local options='--help --version --input --width --height --output --format --wait
    --wait-for --timeout --capture-timeout --javascript --hide --max-height --scale --quality
    --user-agent --shard --shard-count --skip-existing --timings --compare-with
    --private-addresses --header --block --mask --selector --padding --cookie --cookies --auth
    --color-scheme --reduced-motion --timezone --locale --freeze-time'
  case $prev in
    -i | --input)
      _orvantis_files
      [[ - == "$cur"* ]] && COMPREPLY+=(-)
      return
      ;;
    -o | --output | --compare-with | --cookies)
      # A template or a folder: the folders and names already there, as a start.
      _orvantis_files
      return
      ;;
    -w | --width)
      # Widths separated by commas: the one after the last comma.
      local given='' last=$cur
      if [[ $cur == *,* ]]; then
        given=${cur%,*},
        last=${cur##*,}
      fi
      local width
      for width in 1400 1024 800 640 1600 2048 2560 375; do
        [[ $width == "$last"* ]] && COMPREPLY+=("$given$width")
      done
      compopt -o nospace 2>/dev/null
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W 'png jpeg bmp' -- "$cur")
      return
      ;;
    --scale)
      mapfile -t COMPREPLY < <(compgen -W '1 2' -- "$cur")
      return
      ;;
    --private-addresses)
      mapfile -t COMPREPLY < <(compgen -W 'allow refuse' -- "$cur")
      return
      ;;
    --color-scheme)
      mapfile -t COMPREPLY < <(compgen -W 'light dark' -- "$cur")
      return
      ;;
    --timezone)
      # The names of the zone database.
      local zones=${TZDIR:-/usr/share/zoneinfo}
      [[ -d $zones ]] || return
      mapfile -t COMPREPLY < <(cd "$zones" && compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
      return
      ;;
    --cookie | --auth | --locale | --freeze-time)
      # A secret, a tag or a time: nothing to offer.
      return
      ;;
    --height | --wait | --wait-for | --timeout | --capture-timeout | --javascript | --hide | \
      --max-height | --quality | --user-agent | --shard | --shard-count | --mask | --selector | \
      --padding)
      # A number, a script or a text: nothing to offer.
      return
      ;;
    --header)
      # A header, or @FILE of headers: the files after the '@'.
      if [[ $cur == @* ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "${cur#@}")
        COMPREPLY=("${COMPREPLY[@]/#/@}")
      fi
      return
      ;;
    --block)
      # A pattern of addresses: nothing to offer.
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options -h -i -w -o" -- "$cur")
    return
  fi
  # An address: a local file is one too.
  _orvantis_files
}

complete -F _orvantis orvantis
