#!/bin/sh
# Builds the program as a Debian package build does, with Debian's own build flags
# (dpkg-buildflags, build type None) and every warning an error, then makes the Debian package
# from it, has lintian judge it (no error, no warning), installs it, validates its desktop entry
# and AppStream metainfo, looks for its icons, its documentation (the user guide, not the
# README) and its shell completions (bash's loader must find its own), runs the installed program
# on an installed example track, by its folder and by its name (--example), headless, and in a
# window on an Xvfb server of its own traced with
# the mouse (the window showing the program's icon), and compares each route with the expected
# one; checks that on Wayland the window's app ID names the desktop entry; then removes the
# package.
#   scripts/check-package.sh [BUILD_DIR]     (default build-package; needs root or sudo, xvfb,
#                                             xdotool, weston, lintian and appstream)
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# The flags are those of a package that asks for all of Debian's hardening; they go in as cache
# entries, not through the environment, which an existing build folder would ignore.
# dpkg-buildflags maps the current folder to "." in the debug information. With the prefix /usr
# the window module goes to Debian's folder of the architecture's libraries,
# lib/<triplet>/gridrace/, where the package tools take it for the private module it is and not
# for a library that would need ldconfig.
cd "$here"
DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_BUILD_MAINT_OPTIONS
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DGRIDRACE_WERROR=ON -DGRIDRACE_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build "$build"
build="$(cd "$build" && pwd)"

rm -f "$build"/gridrace_*.deb
(cd "$build" && cpack -G DEB)
deb="$(ls "$build"/gridrace_*.deb)"
dpkg-deb --info "$deb"
status=0
fail() {
    echo "check-package: $*" >&2
    status=1
}
# Debian's own judgement of the package: no error and no warning.
lintian --fail-on error,warning "$deb" || fail "lintian finds fault with the package"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$deb"

# The window is a module that the program loads when it opens one, so the package tools see
# SDL2 through the module, not through the program.
dpkg-deb --field "$deb" Depends | grep -q 'libsdl2-2' || fail "the package does not depend on SDL2"
! readelf --dynamic /usr/bin/gridrace | grep -q 'libSDL2' || fail "the program itself links SDL2"
/usr/bin/gridrace --version || fail "gridrace --version failed"
[ -f /usr/share/man/man1/gridrace.1.gz ] || fail "no manual page"
desktop-file-validate /usr/share/applications/gridrace.desktop || fail "desktop entry not valid"
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml || fail "metainfo not valid"
icon="$(sed -n 's/^Icon=//p' /usr/share/applications/gridrace.desktop)"
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
    [ "$(file -b /usr/share/icons/hicolor/$size/apps/$icon.png | cut -d, -f2)" = " ${size%x*} x ${size#*x}" ] ||
        fail "no $size icon $icon in the hicolor theme"
done
[ -f /usr/share/icons/hicolor/scalable/apps/$icon.svg ] || fail "no scalable icon $icon"
for doc in copyright changelog.Debian.gz changelog.gz user-guide.md.gz THIRD-PARTY.md; do
    [ -f /usr/share/doc/gridrace/$doc ] || fail "no $doc in /usr/share/doc/gridrace"
done
# The user guide, not the README of the source.
[ ! -e /usr/share/doc/gridrace/README.md ] || fail "the developer README is in the package"
zcat /usr/share/doc/gridrace/user-guide.md.gz | grep -q '^# gridrace user guide' ||
    fail "the user guide in the package is not the user guide"

# The shell completions where the shells look: bash's loader finds it by the command's name.
for completion in bash-completion/completions/gridrace zsh/vendor-completions/_gridrace \
    fish/vendor_completions.d/gridrace.fish; do
    [ -f "/usr/share/$completion" ] || fail "no shell completion /usr/share/$completion"
done
# (The loader ends with 124, which asks bash to try the completion again.)
bash -c '. /usr/share/bash-completion/bash_completion; _completion_loader gridrace
    complete -p gridrace' 2>/dev/null | grep -q -- '-F _gridrace gridrace$' ||
    fail "bash does not load the completion for gridrace"

example=/usr/share/gridrace/examples/loop
run="$(mktemp -d "${TMPDIR:-/tmp}/gridrace-package.XXXXXX")"
cp "$example/mapa11.txt" "$run/"
code=0
(cd "$run" && /usr/bin/gridrace --headless) || code=$?
[ "$code" -eq 0 ] || fail "headless run of $example ended with $code"
cmp "$run/vystup.out" "$example/vystup.out" || fail "route of $example differs from the expected one"
# The installed program finds the installed examples by their names.
/usr/bin/gridrace --example | grep -qx '  loop' || fail "gridrace --example does not list loop"
rm -f "$run/vystup.out" "$run/mapa11.txt"
code=0
(cd "$run" && /usr/bin/gridrace --headless --example loop) || code=$?
[ "$code" -eq 0 ] || fail "headless run of --example loop ended with $code"
cmp "$run/vystup.out" "$example/vystup.out" || fail "route of --example loop differs from the expected one"
cp "$example/mapa11.txt" "$run/"

# In a window: hold the left button until the route is written, then the right button ends it.
xvfb=""
program=""
compositor=""
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$compositor" ] || kill "$compositor" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
rm -f "$run/vystup.out"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" 2>/dev/null &
xvfb=$!
# Waits up to 10 s for the shell condition "$@".
wait_for() {
    i=0
    until "$@"; do
        i=$((i + 1))
        [ "$i" -le 500 ] || return 1
        sleep 0.02
    done
}
if wait_for test -s "$run/display"; then
    DISPLAY=":$(head -n 1 "$run/display")"
    export DISPLAY
    # Killed (exit code 137) if it does not end.
    (cd "$run" && exec timeout -s KILL 30 /usr/bin/gridrace) &
    program=$!
    # The route file is made when the search is over; then the program reads the buttons.
    if window="$(timeout 10 xdotool search --sync --name '^gridrace - mapa11.txt$' | head -n 1)" &&
        [ -n "$window" ] &&
        wait_for test -e "$run/vystup.out"; then
        # The icon: 64 × 64 pixels, the first one the green of the walls (0xff00aa00).
        xprop -id "$window" -notype 32c _NET_WM_ICON | grep -q '^_NET_WM_ICON = 64, 64, 4278233600,' ||
            fail "the window does not show the program's icon"
        xdotool mousemove --window "$window" 100 100 mousedown 1
        wait_for cmp -s "$run/vystup.out" "$example/vystup.out" ||
            fail "route of $example in the window differs from the expected one"
        xdotool mouseup 1 sleep 0.05 click 3
    else
        fail "the installed program opened no window"
    fi
    code=0
    wait "$program" || code=$?
    program=""
    [ "$code" -eq 0 ] || fail "window run of $example ended with $code"

    # On Wayland the compositor shows the icon of the desktop entry that the window's app ID
    # names, so the ID must be the entry's name. weston runs as a window on the X server.
    wayland="$run/wayland"
    mkdir -m 700 "$wayland"
    XDG_RUNTIME_DIR="$wayland" weston --backend=x11-backend.so --socket=gridrace --width=800 \
        --height=600 --use-pixman --no-config --idle-time=0 >/dev/null 2>&1 &
    compositor=$!
    if wait_for test -e "$wayland/gridrace"; then
        (cd "$run" && exec env -u DISPLAY XDG_RUNTIME_DIR="$wayland" WAYLAND_DISPLAY=gridrace \
            SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=1 timeout -s KILL 30 /usr/bin/gridrace \
            >/dev/null 2>"$run/wayland.log") &
        program=$!
        wait_for grep -q 'xdg_toplevel@[0-9]*\.set_app_id' "$run/wayland.log" ||
            fail "the window on Wayland set no app ID"
        kill "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
        program=""
        grep -q 'xdg_toplevel@[0-9]*\.set_app_id("gridrace")' "$run/wayland.log" ||
            fail "the window's app ID on Wayland is not gridrace, the desktop entry's name"
    else
        fail "weston did not start"
    fi
    kill "$compositor" 2>/dev/null || true
    wait "$compositor" 2>/dev/null || true
    compositor=""
else
    fail "Xvfb did not start"
fi

$SUDO dpkg --remove gridrace
[ ! -e /usr/bin/gridrace ] || fail "/usr/bin/gridrace still there after removal"
[ "$status" -eq 0 ] && echo "check-package: the package installs, runs and removes cleanly"
exit "$status"
