# bash completion for rayfold                                    -*- shell-script -*-

# Self-contained (compgen only), so it works whether or not bash-completion's helpers are loaded.
_rayfold() {
    local cur="${COMP_WORDS[COMP_CWORD]}"
    local previous="${COMP_WORDS[COMP_CWORD - 1]}"
    local options="-h --help --version -q --quiet --progress --no-progress --summary --format
        --subcarriers --spacing -o --output -j --jobs --shard --"
    local formats="csv hdf5 stats channels"
    COMPREPLY=()
    # "--format=csv": bash splits the word at "=".
    if [[ "$cur" == "=" ]]; then
        cur=""
    elif [[ "$previous" == "=" && COMP_CWORD -ge 2 ]]; then
        previous="${COMP_WORDS[COMP_CWORD - 2]}"
    fi

    # After "--" every word is a results directory.
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ "${COMP_WORDS[i]}" == "--" ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
        fi
    done

    case "$previous" in
        --format)
            mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
            return
            ;;
        --summary)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -o | --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        -j | --jobs | --shard | --subcarriers | --spacing)
            # A number or K/N: nothing sensible to offer.
            return
            ;;
    esac

    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
}
complete -F _rayfold rayfold
