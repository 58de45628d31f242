# bash completion for torvane                              -*- shell-script -*-

_torvane() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()

    # After --cli the words are torvane-console's search or replace.
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == --cli ]]; then
            if [[ $i -eq $((COMP_CWORD - 1)) ]]; then
                mapfile -t COMPREPLY < <(compgen -W 'search replace' -- "$cur")
            fi
            return
        fi
    done

    case $prev in
        --tab)
            mapfile -t COMPREPLY < <(compgen -W '1 2 3 4 5' -- "$cur")
            return ;;
        --size|--pos|--find|--repl)
            return ;;
        --demo|--demo-replace|--demo-files|--demo-archive|--demo-archive-replace)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--tab --replace --size --pos
            --find --repl --demo --demo-replace --demo-files --demo-archive
            --demo-archive-replace --cli --selftest --version --help -h' -- "$cur")
    else
        # ROOT: a file or a directory.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _torvane torvane
