# Bash completion for trelk, trelk-config and trelk-view. Installed once for
# each program's name, so that bash-completion loads it for whichever comes
# first; it completes all three.
#
# The options come from the program's own --help, asked each time: the
# option lines ("  -q, --quiet", "  --board DIR", "  --color[=WHEN]") give
# every long option and what its value is, so a new option completes as
# soon as --help shows it. The value's name says how to complete it: DIR a
# directory, FILE a file, NAME a user, WHEN auto, always or never.
#
# Without bash-completion (sourced by hand into a plain shell) the words are
# taken from COMP_WORDS as they stand and names completed by compgen.

# The long options of PROGRAM's --help into the associative array named by
# $2: option -> its value's name ("DIR", "[=WHEN]", "" for none).
_trelk_help_options() {
  local program=${1/#\~/$HOME} line
  local -n _trelk_into=$2
  local pattern='^ +(-[A-Za-z], )?(--[a-z][a-z0-9-]*)(\[=[A-Z]+\]|=[A-Z]+| [A-Z][A-Z0-9:=]*)?( |$)'
  while IFS= read -r line; do
    [[ $line =~ $pattern ]] || continue
    _trelk_into[${BASH_REMATCH[2]}]=${BASH_REMATCH[3]# }
  done < <("$program" --help 2>/dev/null </dev/null)
}

# cur, prev, words and cword as bash-completion's _init_completion sets
# them; "=" stays inside a word.
_trelk_words() {
  if declare -F _init_completion >/dev/null; then
    _init_completion -n = || return 1
  else
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${COMP_WORDS[COMP_CWORD]-}
    prev=${COMP_WORDS[COMP_CWORD - 1]-}
  fi
}

# Files (or with -d, directories) starting with cur; bash-completion's
# _filedir also takes a pattern of names to offer.
_trelk_files() {
  if declare -F _filedir >/dev/null; then
    _filedir "$@"
  elif [[ ${1-} == -d ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

# The value of an option whose value is named $1, starting with cur.
_trelk_value() {
  case $1 in
    DIR) _trelk_files -d ;;
    FILE) _trelk_files ;;
    NAME) COMPREPLY=($(compgen -u -- "$cur")) ;;
    *WHEN*) COMPREPLY=($(compgen -W 'auto always never' -- "$cur")) ;;
  esac
}

# Options and their values for a program whose words are options and files;
# $1 says whether its other words are files ("files") or not.
_trelk_options_of() {
  local -A options=()
  _trelk_help_options "${words[0]}" options
  # "--board DIR": the word after it is its value.
  if [[ $prev == --* && -n ${options[$prev]+set} && ${options[$prev]} != "" &&
        ${options[$prev]} != \[* && ${options[$prev]} != =* ]]; then
    _trelk_value "${options[$prev]}"
    return
  fi
  case $cur in
    --*=*)
      local option=${cur%%=*}
      [[ -n ${options[$option]+set} ]] || return
      cur=${cur#*=}
      _trelk_value "${options[$option]}"
      return ;;
    -*)
      local option names=()
      for option in "${!options[@]}"; do
        case ${options[$option]} in
          \[=*) names+=("$option" "$option=") ;;
          =*) names+=("$option=") ;;
          *) names+=("$option") ;;
        esac
      done
      COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
      [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
      return ;;
  esac
  [[ $1 == files ]] && _trelk_files
}

_trelk() {
  local cur prev words cword
  _trelk_words || return
  _trelk_options_of none  # its other words name a configuration, not a file
}

_trelk_view() {
  local cur prev words cword
  _trelk_words || return
  _trelk_options_of files
}

_trelk_config() {
  local cur prev words cword
  _trelk_words || return
  if ((cword == 1)); then
    local -A options=()
    _trelk_help_options "${words[0]}" options
    COMPREPLY=($(compgen -W "show write init ${!options[*]}" -- "$cur"))
    return
  fi
  case ${words[1]} in
    show) ((cword == 2)) && _trelk_files '@(cnf|CNF)' ;;
    write) ((cword <= 3)) && _trelk_files ;;
    init)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--force' -- "$cur"))
      else
        _trelk_files '@(cnf|CNF)'
      fi ;;
  esac
}

complete -F _trelk trelk
complete -F _trelk_config trelk-config
complete -F _trelk_view trelk-view
