# bash completion for torvane-console                      -*- shell-script -*-

_torvane_console() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local command=${COMP_WORDS[1]}
    COMPREPLY=()

    if [[ $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'search replace archive-search
            archive-replace --selftest --version --help' -- "$cur")
        return
    fi

    local switches
    case $command in
        search)
            switches='--find-regex --no-find-regex -i -w' ;;
        replace)
            switches='--apply --find-regex --no-find-regex --replace-regex
                --no-replace-regex -i -w' ;;
        archive-search)
            switches='--find-regex --no-find-regex -i -w --no-recursive
                --hidden --dravex' ;;
        archive-replace)
            switches='--apply --find-regex --no-find-regex --replace-regex
                --no-replace-regex -i -w --no-recursive --hidden --dravex' ;;
        *)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$switches" -- "$cur")
    elif [[ $COMP_CWORD -eq 2 ]]; then
        # ROOT: a file, a directory or an archive.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _torvane_console torvane-console
