#!/bin/sh
# Builds the Debian package from a release build, installs it, runs the installed program on an
# installed example track and compares the route with the expected one, then removes the package.
#   scripts/check-package.sh [BUILD_DIR]     (default build-release; needs root or sudo)
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build-release}" && pwd)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

rm -f "$build"/gridrace_*.deb
(cd "$build" && cpack -G DEB)
deb="$(ls "$build"/gridrace_*.deb)"
dpkg-deb --info "$deb"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "$deb"

status=0
fail() {
    echo "check-package: $*" >&2
    status=1
}
/usr/bin/gridrace --version || fail "gridrace --version failed"
[ -f /usr/share/man/man1/gridrace.1.gz ] || fail "no manual page"
desktop-file-validate /usr/share/applications/gridrace.desktop || fail "desktop entry not valid"

example=/usr/share/gridrace/examples/loop
run="$(mktemp -d "${TMPDIR:-/tmp}/gridrace-package.XXXXXX")"
cp "$example/mapa11.txt" "$run/"
code=0
(cd "$run" && /usr/bin/gridrace --headless) || code=$?
[ "$code" -eq 0 ] || fail "headless run of $example ended with $code"
cmp "$run/vystup.out" "$example/vystup.out" || fail "route of $example differs from the expected one"
rm -rf "$run"

$SUDO dpkg --remove gridrace
[ ! -e /usr/bin/gridrace ] || fail "/usr/bin/gridrace still there after removal"
[ "$status" -eq 0 ] && echo "check-package: the package installs, runs and removes cleanly"
exit "$status"
