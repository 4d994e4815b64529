#!/bin/sh
# Wine for the tests of the Windows build: one prefix per build folder, quiet, without the .NET
# and HTML engines that Wine would offer to install.
#
#   wine.sh PREFIX init                  makes the prefix (at build time, once)
#   wine.sh PREFIX start                 starts an X server and the prefix's Wine server on it,
#                                        for a whole test run
#   wine.sh PREFIX stop                  ends both
#   wine.sh PREFIX run PROGRAM ARGS...   runs a Windows program
#
# Without a server that stays, every program would start and end one of its own (2.5 s each).
# The first program of a server session starts Wine's background services, which keep that
# program's standard error open until the server ends: so `start` runs a first program of its
# own with its output thrown away. The services also take the desktop's size from the display
# they start on (1024 x 768 without one): the window test needs them on its X server, so `start`
# starts one (its display number and process id go to PREFIX.session).
set -eu
prefix=$1 mode=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
session="$prefix.session"

case "$mode" in
  init)
    wineboot --init >/dev/null 2>&1 </dev/null
    # Wine's windows without a window manager: shown at once, not after a 2 s wait for one.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
    wineserver -w
    touch "$prefix/.ready"
    ;;
  start)
    sh "$0" "$prefix" stop
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/gridrace-xvfb.XXXXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    display=$(head -n 1 "$fifo")
    rm -f "$fifo"
    [ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    printf '%s %s\n' ":$display" "$xvfb" >"$session"
    export DISPLAY=":$display"
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    # A server that a program started on its own (test discovery) may still be lingering: it
    # goes too, and is gone when this returns.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -f "$session" ]; then
      read -r display xvfb <"$session" || true
      # Only the X server this script started, should the number have been reused since.
      if [ "$(cat "/proc/$xvfb/comm" 2>/dev/null)" = Xvfb ]; then
        kill "$xvfb"
      fi
      rm -f "$session"
    fi
    ;;
  run)
    exec wine "$@"
    ;;
  *)
    echo "usage: $0 PREFIX init|start|stop|run PROGRAM ARGS..." >&2
    exit 64
    ;;
esac
