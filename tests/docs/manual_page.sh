#!/bin/sh
# The manual page: mandoc -Tlint and groff -ww find nothing to warn of (mandoc's style notes are
# allowed), .TH names the program's version and a date mandoc reads, and every option that
# --help tells is described.
#   tests/docs/manual_page.sh PAGE VERSION PROGRAM
set -u
page=$1
version=$2
program=$3
status=0
fail() {
    echo "manual page: $*" >&2
    status=1
}
lint="$(mandoc -Tlint -W warning "$page" 2>&1)" || true
[ -z "$lint" ] || fail "mandoc warns: $lint"
typeset="$(groff -ww -man -z "$page" 2>&1)" || fail "groff fails"
[ -z "$typeset" ] || fail "groff warns: $typeset"
grep -Eq "^\.TH GRIDRACE 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"gridrace $version\" " "$page" ||
    fail ".TH does not name gridrace $version with a date"
for option in $("$program" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p; s/^  -h, \(--[a-z-]*\).*/\1/p'); do
    grep -q "^\.[BI]*R* *\\\\-\\\\-$(echo "${option#--}" | sed 's/-/\\\\-/g')\b" "$page" ||
        fail "no entry for $option"
done
exit "$status"
