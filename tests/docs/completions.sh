#!/bin/sh
# The shell completions of share/completions: bash's through compgen and fish's through
# complete -C offer every option that --help tells, the installed examples after --example, the
# drivers after --race,
# folders alone after --frames and files after --check and for the track; zsh's loads and
# names gridrace.
#   tests/docs/completions.sh SOURCE_DIR PROGRAM
set -u
completions=$1/share/completions
program=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/gridrace-completions.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin" "$dir/frames"
ln -s "$program" "$dir/bin/gridrace"
: >"$dir/track.txt"
cd "$dir"
PATH="$dir/bin:$PATH"
export PATH
status=0
fail() {
    echo "completions: $*" >&2
    status=1
}
options=$(gridrace --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p; s/^  -h, \(--[a-z-]*\).*/\1/p')
[ -n "$options" ] || fail "--help tells no option"

# The words of a command line, the last one being completed: one completion a line.
with_bash() {
    bash --norc --noprofile -c '
        . "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        _gridrace 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}"' bash "$completions/gridrace.bash" "$@"
}
with_fish() {
    fish --no-config -c "source '$completions/gridrace.fish'; complete -C '$*'" | cut -f1
}
# expect SHELL WORDS... -- WANTED [!UNWANTED]: the completions hold every WANTED and no UNWANTED.
expect() {
    shell=$1
    shift
    words=""
    while [ "$1" != "--" ]; do
        words="$words $1"
        shift
    done
    shift
    if [ "$shell" = bash ]; then
        # shellcheck disable=SC2086
        got=$(with_bash gridrace $words "")
    else
        got=$(with_fish "gridrace$words ")
    fi
    for want in "$@"; do
        case $want in
            !*) ! printf '%s\n' "$got" | grep -qx -- "${want#!}" ||
                fail "$shell offers ${want#!} after 'gridrace$words'" ;;
            *) printf '%s\n' "$got" | grep -qx -- "$want" ||
                fail "$shell does not offer $want after 'gridrace$words': $got" ;;
        esac
    done
}

# bash completes the word under the cursor, given here as the last word.
got=$(with_bash gridrace --)
for option in $options; do
    printf '%s\n' "$got" | grep -qx -- "$option" || fail "bash does not offer $option"
done
[ "$(with_bash gridrace --example t)" = twist ] || fail "bash does not offer the example twist"
expect bash --frames -- frames '!track.txt'
expect bash --race -- you exact good novice '!track.txt'
[ "$(with_bash gridrace --race you,ex)" = you,exact ] || fail "bash does not offer you,exact"
expect bash --check -- track.txt
expect bash --headless -- track.txt frames

got=$(with_fish "gridrace --")
for option in $options; do
    printf '%s\n' "$got" | grep -qx -- "$option" || fail "fish does not offer $option"
done
[ "$(with_fish "gridrace --example t")" = twist ] || fail "fish does not offer the example twist"
expect fish --frames -- frames/ '!track.txt'
expect fish --race -- you exact good novice '!track.txt'
[ "$(with_fish "gridrace --race you,ex")" = you,exact ] || fail "fish does not offer you,exact"
expect fish --check -- track.txt
expect fish --headless -- track.txt

# zsh: the function loads (its whole text is read) and the completion system takes it for
# gridrace.
zsh -f -c "fpath=('$completions' \$fpath)
    autoload -Uz compinit && compinit -u -D && autoload +X -Uz _gridrace &&
    [ \"\${_comps[gridrace]}\" = _gridrace ]" || fail "zsh does not load _gridrace for gridrace"
exit "$status"
