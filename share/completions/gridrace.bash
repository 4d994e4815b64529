# bash completion for gridrace: its options, the installed examples after --example, files after
# the options that take one and folders after --frames; any other word is the track, a file.

_gridrace() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
        --example)
            # The program lists its examples, one a line after two spaces.
            local names
            names=$("${COMP_WORDS[0]}" --example 2>/dev/null | sed -n 's/^  \([^ ]*\)$/\1/p')
            COMPREPLY=($(compgen -W "$names" -- "$cur"))
            return
            ;;
        --race)
            # A comma-separated list of drivers: the names after the last comma.
            local done=${cur%,*} name
            [[ $done == "$cur" ]] && done="" || done="$done,"
            COMPREPLY=()
            for name in you exact good novice; do
                [[ $done$name == "$cur"* ]] && COMPREPLY+=("$done$name")
            done
            compopt -o nospace 2>/dev/null
            return
            ;;
        --seed)
            COMPREPLY=()
            return
            ;;
        --check | --moves | --mouse | --screenshot)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --frames)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--example --shortest --help -h --version --drive --moves
            --race --seed --fit --watch --watch= --frames --check --headless --mouse
            --screenshot --message-box --" \
            -- "$cur"))
        [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _gridrace gridrace
