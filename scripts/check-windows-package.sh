#!/bin/sh
# Packs the Windows edition (cpack --preset windows) twice and compares the zips byte for byte,
# unpacks it and checks it: one folder holding gridrace.exe, README.txt, LICENSE.txt,
# THIRD-PARTY.txt and examples/ with a gridrace.cmd in every example's folder, the text files in
# CR LF and ASCII, the program importing only Windows' own DLLs and carrying its icon, version
# information and manifest, with no time stamp. Then runs every example of the unpacked folder
# headless under Wine, beside the Linux build on the same example: exit code, standard output,
# route file and screenshot must be the same bytes; does the same with file names in Cyrillic and
# Japanese; runs the gridrace.cmd of two examples; and starts the program in a console of its own
# (as a double click does), where a stop shows its message box, which a click on OK ends.
#   scripts/check-windows-package.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#                                    (default build-windows and build-release; needs xdotool
#                                    and icoutils)
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
win="$(cd "${1:-$here/build-windows}" && pwd)"
linux="$(cd "${2:-$here/build-release}" && pwd)"
wine="$here/tests/wine/wine.sh"
prefix="$win/wine-prefix"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
name="gridrace-$version-win64"

status=0
fail() {
    echo "check-windows-package: $*" >&2
    status=1
}

scratch="$(mktemp -d "${TMPDIR:-/tmp}/gridrace-windows-package.XXXXXX")"
trap 'sh "$wine" "$prefix" stop; rm -rf "$scratch"' EXIT
# Two packings of one build: the same bytes.
rm -f "$win/$name.zip"
(cd "$here" && cpack --preset windows)
mv "$win/$name.zip" "$scratch/first.zip"
(cd "$here" && cpack --preset windows >/dev/null)
cmp "$scratch/first.zip" "$win/$name.zip" || fail "two packings of the same build differ"
(cd "$scratch" && cmake -E tar xf "$win/$name.zip")
rm "$scratch/first.zip"

[ "$(ls "$scratch")" = "$name" ] || fail "the zip does not hold the one folder $name: $(ls "$scratch")"
folder="$scratch/$name"
[ "$(ls "$folder" | tr '\n' ' ')" = "LICENSE.txt README.txt THIRD-PARTY.txt examples gridrace.exe " ] ||
    fail "$name holds $(ls "$folder" | tr '\n' ' '), not gridrace.exe, README.txt, LICENSE.txt, THIRD-PARTY.txt and examples/"
# Text for Notepad and cmd: CR LF at the end of every line, ASCII only.
for text in "$folder"/*.txt "$folder"/examples/README.txt "$folder"/examples/*/gridrace.cmd; do
    LC_ALL=C awk '!/\r$/ { bad = 1 } END { exit bad }' "$text" || fail "${text#$folder/}: a line without CR LF"
    ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$text" || fail "${text#$folder/}: not ASCII"
done
for example in "$folder"/examples/*/; do
    [ -f "$example/gridrace.cmd" ] || fail "no gridrace.cmd in examples/$(basename "$example")"
done
# The resources: icons (3) and their group (14), the version information (16), the manifest (24).
exe="$folder/gridrace.exe"
types="$(wrestool -l "$exe" | sed -n 's/^--type=\([0-9]*\) .*/\1/p' | sort -un | tr '\n' ' ')"
[ "$types" = "3 14 16 24 " ] || fail "gridrace.exe has the resources of types $types, not 3 14 16 24"
wrestool -x --raw -t 24 "$exe" >"$scratch/manifest.xml"
for setting in '<activeCodePage[^>]*>UTF-8<' '<dpiAwareness[^>]*>PerMonitorV2' \
    'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"'; do
    grep -q "$setting" "$scratch/manifest.xml" || fail "the manifest has no $setting"
done
wrestool -x --raw -t 16 "$exe" | LC_ALL=C tr -d '\000' >"$scratch/version.txt"
for value in "ProductVersion$version" "FileDescriptiongridrace" "LegalCopyrightCopyright (c) 2026 gridrace developers. MIT licence."; do
    grep -q -F "$value" "$scratch/version.txt" || fail "the version information has no $value"
done
x86_64-w64-mingw32-objdump -p "$exe" | grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' ||
    fail "gridrace.exe has a time stamp"
# Windows' own DLLs only: the C and C++ run-times, SDL2, libpng and zlib are inside the program.
for dll in $(x86_64-w64-mingw32-objdump -p "$folder/gridrace.exe" | sed -n 's/^\tDLL Name: //p'); do
    case "$(echo "$dll" | tr '[:upper:]' '[:lower:]')" in
        kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
        oleaut32.dll | imm32.dll | version.dll | winmm.dll | setupapi.dll | msvcrt.dll | \
        comdlg32.dll) ;;
        *) fail "gridrace.exe imports $dll, which is not one of Windows' own DLLs" ;;
    esac
done

sh "$wine" "$prefix" start
runs=0
for example in "$folder"/examples/*/; do
    [ -f "$example/mapa11.txt" ] || continue
    example_name=$(basename "$example")
    for edition in windows linux; do
        dir="$scratch/runs/$example_name/$edition"
        mkdir -p "$dir"
        cp "$example/mapa11.txt" "$dir/"
        if [ "$edition" = windows ]; then
            set -- sh "$wine" "$prefix" run "$folder/gridrace.exe"
        else
            set -- "$linux/src/gridrace"
        fi
        code=0
        (cd "$dir" && "$@" --headless --screenshot screen.png >stdout 2>"$dir.stderr") || code=$?
        echo "$code" >"$dir/exit-code"
    done
    diff -r "$scratch/runs/$example_name/windows" "$scratch/runs/$example_name/linux" ||
        fail "$example_name: the Windows and the Linux program end differently"
    runs=$((runs + 1))
done
[ "$runs" -gt 0 ] || fail "no example in the package"

# gridrace.cmd runs the program in its own folder, whatever folder it is started from, with the
# arguments it is given, and ends with the program's exit code (after a key, on a stop).
rm "$folder/examples/loop/vystup.out"
for example in loop:0 edge:201; do
    code=0
    (cd "$scratch" && sh "$wine" "$prefix" run cmd /c "Z:$folder/examples/${example%:*}/gridrace.cmd" \
        --headless </dev/null >/dev/null 2>&1) || code=$?
    [ "$code" = "${example#*:}" ] || fail "examples/${example%:*}/gridrace.cmd ended with $code, not ${example#*:}"
done
cmp "$folder/examples/loop/vystup.out" "$here/examples/loop/vystup.out" ||
    fail "examples/loop/gridrace.cmd did not write the route into its folder"

# File names outside any one code page: the track, a mouse script and screenshots named in
# Cyrillic and Japanese, in the Windows and the Linux program alike.
loop="$folder/examples/loop/mapa11.txt"
for edition in windows linux; do
    dir="$scratch/names/$edition"
    mkdir -p "$dir"
    cp "$loop" "$dir/трасса.txt"
    cp "$loop" "$dir/mapa11.txt"
    printf '1\r\n1\r\n2\r\n' >"$dir/マウス.txt"
    if [ "$edition" = windows ]; then
        set -- sh "$wine" "$prefix" run "$exe"
    else
        set -- "$linux/src/gridrace"
    fi
    (
        cd "$dir"
        export LC_ALL=C.UTF-8
        code=0
        "$@" --check трасса.txt >check.out || code=$?
        echo "check $code" >exit-codes
        code=0
        "$@" --headless --screenshot снимок.png >run.out || code=$?
        echo "run $code" >>exit-codes
        mv vystup.out vystup-run.out
        code=0
        "$@" --headless --mouse マウス.txt --screenshot スクリーン.png >mouse.out || code=$?
        echo "mouse $code" >>exit-codes
    )
done
diff -r "$scratch/names/windows" "$scratch/names/linux" ||
    fail "with file names in Cyrillic and Japanese, the Windows and the Linux program end differently"
for file in снимок.png スクリーン.png; do
    [ -s "$scratch/names/windows/$file" ] || fail "the Windows program wrote no $file"
done
grep -q 'трасса.txt: route' "$scratch/names/windows/check.out" || fail "the Windows program did not check трасса.txt"

# Started in a console of its own, as from Explorer, on a track file that is not there: the stop
# shows its message box, and the program ends with the stop's exit code once OK is clicked.
# Started from a console it shares (a command prompt), it ends at once.
read -r display xvfb <"$prefix.session"
mkdir -p "$scratch/alone"
# Starts the program with ARGS in $scratch/alone in a console of its own, clicks the bottom of
# the message box it shows (OK, or Quit, the bottom button) and checks its exit code.
#   in_own_console WANTED_CODE WHAT NO_BOX_MESSAGE [ARGS...]
in_own_console() {
    want=$1
    what=$2
    no_box=$3
    shift 3
    (
        cd "$scratch/alone"
        code=0
        DISPLAY="$display" timeout -s KILL 60 sh "$wine" "$prefix" run start /wait /unix "$exe" \
            "$@" >stdout 2>/dev/null || code=$?
        echo "$code" >exit-code
    ) &
    starter=$!
    if box="$(DISPLAY="$display" timeout 30 xdotool search --sync --name '^gridrace$' |
        head -n 1)" && [ -n "$box" ]; then
        # OK, or the bottom button, spans the bottom of the box.
        eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$box")"
        DISPLAY="$display" xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20)) click 1
    else
        fail "$no_box"
    fi
    wait "$starter" || true
    got=$(cat "$scratch/alone/exit-code" 2>/dev/null)
    [ "$got" = "$want" ] || fail "$what ended with $got, not $want"
}
in_own_console 2 "in a console of its own the stop" \
    "started in a console of its own, the program showed no message box for its stop" missing.txt
code=0
(cd "$scratch/alone" && DISPLAY="$display" timeout -s KILL 30 sh "$wine" "$prefix" run cmd /c "Z:$exe" missing.txt >stdout) || code=$?
[ "$code" -eq 2 ] || fail "from a command prompt the stop ended with $code, not 2"

# Double-clicked where there is no track at all, it offers the examples in a message box of
# buttons; Quit, the bottom one, ends it at once, exit code 0.
in_own_console 0 "the offer of the examples" \
    "double-clicked without a track, the program offered no examples"
[ "$status" -eq 0 ] &&
    echo "check-windows-package: $name.zip packs the same twice and is one standalone folder; its $runs examples and file names in any script end under Wine as on Linux; a stop in a console of its own shows its box, and without a track the examples are offered"
exit "$status"
