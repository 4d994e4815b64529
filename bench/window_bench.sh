#!/bin/sh
# Window figures on a 20 x 20 track, in a window on an Xvfb server of its own (1280 x 1024, 24
# bits): the time from starting the program to its first frame on screen, the processor time it
# takes while it waits for a click, and its peak memory. With "wayland", the window is on a weston
# compositor shown in a window of that Xvfb server (1200 x 900, so the window is 640 x 480).
#   bench/window_bench.sh [BUILD_DIR [wayland]]        (default: build-release, X11)
# Needs xvfb, weston and a C++ compiler (scripts/install-deps.sh).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-release}"
bin="$(cd "$build/src" && pwd)/gridrace"
runs=10
idle_seconds=5

system="${2:-x11}"

work="$(mktemp -d "${TMPDIR:-/tmp}/gridrace-window-bench.XXXXXX")"
xvfb=""
weston=""
cleanup() {
  [ -n "$weston" ] && kill "$weston" 2>/dev/null && wait "$weston" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

# Notes when the first frame reaches the window (see first_frame_shim.cpp).
c++ -O2 -shared -fPIC -o "$work/first_frame.so" "$here/bench/first_frame_shim.cpp" -ldl

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1)); [ $i -gt 500 ] && { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.01
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

if [ "$system" = wayland ]; then
  XDG_RUNTIME_DIR="$work/wayland"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  WAYLAND_DISPLAY=gridrace-bench
  SDL_VIDEODRIVER=wayland
  export XDG_RUNTIME_DIR WAYLAND_DISPLAY SDL_VIDEODRIVER
  weston --backend=x11-backend.so --socket="$WAYLAND_DISPLAY" --width=1200 --height=900 \
    --use-pixman --no-config --idle-time=0 >/dev/null 2>&1 &
  weston=$!
  i=0
  while [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; do
    i=$((i + 1)); [ $i -gt 500 ] && { echo "weston did not start" >&2; exit 1; }
    sleep 0.01
  done
  sleep 0.5
fi

# 20 x 20: walls round an open field, the start in the top left corner, a finish line along the
# bottom (a route of six moves).
mkdir "$work/run"
cd "$work/run"
{
  printf 'XXXXXXXXXXXXXXXXXXXX\r\n'
  printf 'XS.................X\r\n'
  r=3; while [ $r -le 18 ]; do printf 'X..................X\r\n'; r=$((r + 1)); done
  printf 'XCCCCCCCCCCCCCCCCCCX\r\n'
  printf 'XXXXXXXXXXXXXXXXXXXX\r\n'
} > mapa11.txt

now_ns() { date +%s%N; }
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
hz="$(getconf CLK_TCK)"

# Ends a run as the window's close button would, and waits for it.
finish() { kill -TERM "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

echo "first frame (ms after the start of the process), $runs runs:"
frames=""
n=0
while [ $n -lt $runs ]; do
  n=$((n + 1))
  rm -f frame vystup.out
  # The server is still busy with the window of the run before for a while after it ended; a
  # start on a desktop that has nothing else to do is what is measured.
  sleep 0.5
  start="$(now_ns)"
  GRIDRACE_FIRST_FRAME_FILE="$work/run/frame" LD_PRELOAD="$work/first_frame.so" "$bin" &
  pid=$!
  i=0
  while [ ! -s frame ] && [ $i -lt 500 ]; do sleep 0.005; i=$((i + 1)); done
  finish "$pid"
  [ -s frame ] || { echo "no frame" >&2; exit 1; }
  frames="$frames $(( ($(cat frame) - start) / 1000000 ))"
done
echo " $frames" | tr ' ' '\n' | grep . | sort -n | awk '
  { v[NR] = $1 } END { printf "  min %d, median %d, max %d\n", v[1], v[int((NR + 1) / 2)], v[NR] }'

echo "waiting for a click, $idle_seconds s:"
rm -f vystup.out
"$bin" &
pid=$!
# The route file is made when the search is over; then the program reads the buttons.
i=0
while [ ! -e vystup.out ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i + 1)); done
sleep 0.5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "  the program ended without waiting for a click" >&2
  exit 1
fi
before="$(ticks "$pid")"
sleep "$idle_seconds"
after="$(ticks "$pid")"
peak="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")"
awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN {
  printf "  processor time %d ms, %.2f %% of a core\n", t * 1000 / hz, t * 100 / hz / s }'
echo "peak memory (VmHWM): $((peak / 1024)) MiB ($peak KiB)"

# On X without a window manager nothing keeps a covered window's pixels: a small window moved
# across the program's window without pause exposes it all the time.
if [ "$system" = x11 ]; then
  echo "uncovered without pause, $idle_seconds s:"
  xlogo -geometry 300x300+0+0 &
  logo=$!
  i=0
  while ! id="$(xdotool search --name '^xlogo$' 2>/dev/null | head -n 1)" || [ -z "$id" ]; do
    i=$((i + 1)); [ $i -gt 500 ] && { echo "xlogo did not start" >&2; exit 1; }
    sleep 0.01
  done
  before="$(ticks "$pid")"
  end=$(($(date +%s) + idle_seconds))
  x=0
  while [ "$(date +%s)" -lt "$end" ]; do
    xdotool windowmove "$id" "$x" 200
    x=$(((x + 20) % 1000))
  done
  after="$(ticks "$pid")"
  kill "$logo"
  awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN {
    printf "  processor time %d ms, %.2f %% of a core\n", t * 1000 / hz, t * 100 / hz / s }'
fi
finish "$pid"
