# bash completion for crateseek                            -*- shell-script -*-

_crateseek() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()

    if [[ $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'search list extract formats
            constructs --version --help' -- "$cur")
        return
    fi

    case ${COMP_WORDS[1]} in
        search|list|extract) ;;
        *) return ;;
    esac

    # The value of the option before the cursor.
    case $prev in
        --construct)
            mapfile -t COMPREPLY < <(compgen -W \
                "$("${COMP_WORDS[0]}" constructs 2>/dev/null | cut -f1)" \
                -- "$cur")
            return ;;
        --mode)
            mapfile -t COMPREPLY < <(compgen -W 'content name both' -- "$cur")
            return ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'text json csv' -- "$cur")
            return ;;
        --extract)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --name-glob|--ext|--min-size|--max-size|--encoding|-C|--context|\
        --max-results|--max-depth|--max-member|--max-total)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--regex --ignore-case
            --whole-word --construct --mode --name-glob --ext --min-size
            --max-size --binary --encoding --context --max-results
            --no-nested --max-depth --max-member --max-total --format
            --extract --overwrite --help' -- "$cur")
    else
        # A pattern or a path: offer the paths.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _crateseek crateseek
