# Bash completion for trelk, trelk-config and trelk-view. Installed once for
# each program's name, so that bash-completion loads it for whichever comes
# first; it completes all three.

_trelk() {
  local cur prev words cword
  _init_completion -n = || return
  case $prev in
    --board) _filedir -d; return ;;
    --summary|--files-in) _filedir; return ;;
    --drive|--new-files) return ;;
  esac
  case $cur in
    --board=*) cur=${cur#--board=}; _filedir -d; return ;;
    --summary=*) cur=${cur#--summary=}; _filedir; return ;;
    -*)
      COMPREPLY=($(compgen -W '--board --drive --new-files --quiet --check --dry-run --audit --files-in --summary --stats --ascii-boxes --help --version -n -q -h -V' -- "$cur"))
      [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
      return ;;
  esac
}

_trelk_config() {
  local cur prev words cword
  _init_completion || return
  if ((cword == 1)); then
    COMPREPLY=($(compgen -W 'show write init --help --version' -- "$cur"))
    return
  fi
  case ${words[1]} in
    show) ((cword == 2)) && _filedir '@(cnf|CNF)' ;;
    write) ((cword <= 3)) && _filedir ;;
    init)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--force' -- "$cur"))
      else
        _filedir '@(cnf|CNF)'
      fi ;;
  esac
}

_trelk_view() {
  local cur prev words cword
  _init_completion -n = || return
  case $prev in
    --drive|--title|--days) return ;;
    --site) _filedir -d; return ;;
    --user) COMPREPLY=($(compgen -u -- "$cur")); return ;;
  esac
  case $cur in
    --color=*) COMPREPLY=($(compgen -W 'auto always never' -- "${cur#--color=}")); return ;;
    -*)
      COMPREPLY=($(compgen -W '--drive --html --color= --color --site --title --user --days
        --quiet --verbose --help --version -h -V -q' -- "$cur"))
      [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
      return ;;
  esac
  _filedir
}

complete -F _trelk trelk
complete -F _trelk_config trelk-config
complete -F _trelk_view trelk-view
