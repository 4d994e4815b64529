#!/bin/sh
# The Windows program in its window under Wine, on the X server of the test run's Wine session
# (wine.sh start). xdotool clicks trace the example's route, the window shows what the headless
# run's screenshot shows, pixel for pixel, and the right button ends the program with exit code
# 0 right after the click; the close button and Ctrl+C (SIGINT) end it as the right button does.
#
#   window_test.sh PREFIX GRIDRACE_EXE EXAMPLE_DIR
set -eu
prefix=$1 exe=$2 example=$3
here=$(cd "$(dirname "$0")" && pwd)
read -r display _ <"$prefix.session"
export DISPLAY="$display"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridrace-wine-window.XXXXXX")
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "window_test: $*" >&2
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  tries=$1
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

mkdir "$scratch/headless"
cp "$example/mapa11.txt" "$scratch/headless/"
(cd "$scratch/headless" && sh "$here/wine.sh" "$prefix" run "$exe" --headless --screenshot screen.png)

# Starts the program in a window in the folder $1 and waits until it reads the buttons: the
# window is there, and the route file has been created, which happens when the search is over.
# The process stays the same through Wine's own starts, so $pid is the program.
window=""
start() {
  dir=$scratch/$1
  mkdir "$dir"
  cp "$example/mapa11.txt" "$dir/"
  (cd "$dir" && exec sh "$here/wine.sh" "$prefix" run "$exe" >"$dir/out.txt" 2>"$dir/err.txt") &
  pid=$!
  wait_for 200 find_window || fail "$1: no window titled 'gridrace - mapa11.txt'"
  wait_for 200 test -f "$dir/vystup.out" || fail "$1: no route file"
}
find_window() {
  window=$(xdotool search --name '^gridrace - mapa11\.txt$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
# Waits for the program to end, which must be with exit code 0 and no output.
ended() {
  wait_for 100 sh -c "! kill -0 $pid 2>/dev/null" || fail "$1: the program did not end"
  code=0
  wait "$pid" || code=$?
  pid=""
  [ "$code" = 0 ] || fail "$1: exit code $code: $(cat "$dir/err.txt")"
  [ ! -s "$dir/out.txt" ] || fail "$1: standard output: $(cat "$dir/out.txt")"
  # The window is gone before the next run looks for one.
  wait_for 50 sh -c '! xdotool search --name "^gridrace - mapa11\.txt$" >/dev/null 2>&1'
}

start route
xdotool mousemove --window "$window" 100 100
clicks=0
until cmp -s "$dir/vystup.out" "$example/vystup.out"; do
  clicks=$((clicks + 1))
  [ "$clicks" -le 50 ] || fail "50 clicks did not trace the route; route file: $(cat "$dir/vystup.out")"
  xdotool mousedown 1 sleep 0.05 mouseup 1 sleep 0.05
done
# The client area is the 640 x 480 screen, each pixel a square of the window's whole factor,
# inside the frame that Wine draws itself: a border of the same width left, right and below
# (narrower than a screen width), the title bar above.
eval "$(xdotool getwindowgeometry --shell "$window")"
scale=$((WIDTH / 640))
border=$(((WIDTH - 640 * scale) / 2))
left=$((X + border)) top=$((Y + HEIGHT - 480 * scale - border))
differences() {
  xwd -silent -root -out "$scratch/root.xwd"
  convert "xwd:$scratch/root.xwd" -crop "$((640 * scale))x$((480 * scale))+$left+$top" +repage \
    -scale 640x480 "$scratch/window.png"
  compare -metric AE "$scratch/window.png" "$scratch/headless/screen.png" null: 2>&1 || true
}
same_picture() { [ "$(differences)" = 0 ]; }
wait_for 30 same_picture || fail "the window differs from the headless screenshot in $(differences) pixels"
xdotool click 3
ended "right button"
cmp "$dir/vystup.out" "$scratch/headless/vystup.out"

# The close button, at the right end of the title bar.
start close
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(((WIDTH - 640 * scale) / 2))
xdotool mousemove $((X + WIDTH - border - 10)) $((Y + border + 9)) click 1
ended "close button"
[ ! -s "$dir/vystup.out" ] || fail "close button: a route was written"

start ctrl-c
kill -INT "$pid"
ended "Ctrl+C"
[ ! -s "$dir/vystup.out" ] || fail "Ctrl+C: a route was written"
echo "window_test: route traced in $clicks clicks; the window, enlarged $scale times, shows" \
     "the headless screen"
