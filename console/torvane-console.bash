# bash completion for torvane-console                      -*- shell-script -*-

_torvane_console() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local command=${COMP_WORDS[1]}
    COMPREPLY=()

    if [[ $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'search replace archive-search
            archive-replace undo history --selftest --version --help -h' -- "$cur")
        return
    fi

    # A switch's value: the words of --color, a file for --glob's GLOB
    # pattern is not offered, and nothing for the numbers.
    case ${COMP_WORDS[COMP_CWORD-1]} in
        --color|--colour)
            mapfile -t COMPREPLY < <(compgen -W 'auto always never' -- "$cur")
            return ;;
        --backup-dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        -g|--glob|-A|--after-context|-B|--before-context|-C|--context|-m|--max-count|--threads)
            return ;;
    esac

    if [[ $command == history ]]; then
        # DAYS, after --prune, is a number: nothing is offered.
        [[ $COMP_CWORD -eq 2 ]] &&
            mapfile -t COMPREPLY < <(compgen -W '--prune' -- "$cur")
        return
    fi
    if [[ $command == undo ]]; then
        # BACKUP_DIR: a directory.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
    fi

    local common='--find-regex --no-find-regex --replace-regex
        --no-replace-regex -i --ignore-case -w --word-regexp
        --color --colour --json'
    local switches
    case $command in
        search)
            switches="$common -l --files-with-matches -c --count
                -A --after-context -B --before-context -C --context
                -m --max-count -g --glob --gitignore --threads" ;;
        replace)
            switches="$common --apply --backup-dir -g --glob --gitignore
                --threads" ;;
        archive-search)
            switches="$common -l --files-with-matches -c --count
                --no-recursive --hidden --dravex" ;;
        archive-replace)
            switches="$common --apply --backup-dir --no-recursive --hidden
                --dravex" ;;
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
