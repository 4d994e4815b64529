#!/bin/sh
# Whole run: `gridrace --headless` end to end on the 100 x 100 example tracks, each measured in
# the same run as the process start-up floor, `gridrace --version`, and as a C++ program that
# links libpng and prints a line (png_line, the yardstick for the floor); each is reported as a
# ratio to the one before; the --headless run is measured twice, in a folder where the run before
# left its route file, which is emptied first (run_ms), and in one without (fresh_ms). Then the
# peak memory of --version and --headless from /usr/bin/time
# -v, and, when valgrind is installed, the instructions each executes (callgrind), a count that
# stays the same from run to run.
#   bench/whole_run.sh [BUILD_DIR] [RUNS]      (defaults: build-bench, 200)
# Times are medians from hyperfine when it is installed (no shell in between, 10 warm-up runs),
# else means from a plain loop of RUNS runs timed as a whole.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
runs="${2:-200}"
bin="$(cd "$build/src" && pwd)/gridrace"
yardstick="$(cd "$build/bench" && pwd)/png_line"
tracks="field pen"
work="$(mktemp -d "${TMPDIR:-/tmp}/gridrace-whole-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT

[ -x "$bin" ] && [ -x "$yardstick" ] || {
    echo "no gridrace or png_line in $build (cmake --preset bench && cmake --build --preset bench)" >&2
    exit 1
}

# Mean seconds of one run of "$@" in the current folder, over $runs runs.
loop_mean() {
    start=$(date +%s%N)
    i=0
    while [ "$i" -lt "$runs" ]; do
        "$@" >/dev/null 2>&1 || true
        i=$((i + 1))
    done
    end=$(date +%s%N)
    echo "$start $end $runs" | awk '{ printf "%.9f", ($2 - $1) / 1e9 / $3 }'
}

# Instructions executed by one run of "$@" in the current folder, or "-" without valgrind.
instructions() {
    if ! command -v valgrind >/dev/null 2>&1; then
        echo -
        return
    fi
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/Collected/ { gsub(",", "", $NF); print $NF }'
}

# Peak resident set size in KiB of one run of "$@" in the current folder.
peak_kib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

echo "gridrace $("$bin" --version | cut -d' ' -f2), $(nproc) CPUs, $runs runs each"
printf '%-6s %7s %9s %6s %9s %6s %9s %6s %10s %10s %12s %12s %6s\n' track png_ms floor_ms \
    ratio run_ms ratio fresh_ms ratio floor_KiB run_KiB floor_instr run_instr ratio
for track in $tracks; do
    dir="$work/$track"
    mkdir -p "$dir"
    cp "$here/examples/$track/mapa11.txt" "$dir/"
    cd "$dir"
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine --shell=none --ignore-failure --warmup 10 --runs "$runs" --style none \
            --export-csv times.csv --prepare true --prepare true --prepare true \
            --prepare "rm -f vystup.out" \
            "$yardstick" "$bin --version" "$bin --headless" "$bin --headless" >/dev/null
        png=$(awk -F, 'NR == 2 { print $4 }' times.csv)
        floor=$(awk -F, 'NR == 3 { print $4 }' times.csv)
        whole=$(awk -F, 'NR == 4 { print $4 }' times.csv)
        fresh=$(awk -F, 'NR == 5 { print $4 }' times.csv)
    else
        png=$(loop_mean "$yardstick")
        floor=$(loop_mean "$bin" --version)
        whole=$(loop_mean "$bin" --headless)
        fresh=$whole  # the loop cannot take the route file away between runs
    fi
    floor_kib=$(peak_kib "$bin" --version)
    whole_kib=$(peak_kib "$bin" --headless)
    floor_ins=$(instructions "$bin" --version)
    whole_ins=$(instructions "$bin" --headless)
    echo "$track $png $floor $whole $fresh $floor_kib $whole_kib $floor_ins $whole_ins" | awk '{
        printf "%-6s %7.3f %9.3f %6.2f %9.3f %6.2f %9.3f %6.2f %10d %10d %12s %12s %6s\n", $1,
            $2 * 1e3, $3 * 1e3, $3 / $2, $4 * 1e3, $4 / $3, $5 * 1e3, $5 / $3, $6, $7, $8, $9,
            $8 == "-" ? "-" : sprintf("%.1f", $9 / $8) }'
    cd "$here"
done
