#!/bin/sh
# Packs the Windows edition (cpack --preset windows), unpacks the zip and checks it: one folder
# holding gridrace.exe, README.txt and examples/, the program importing only Windows' own DLLs.
# Then runs every example of the unpacked folder headless under Wine, beside the Linux build on
# the same example: exit code, standard output, route file and screenshot must be the same bytes.
#   scripts/check-windows-package.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#                                    (default build-windows and build-release)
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

rm -f "$win/$name.zip"
(cd "$here" && cpack --preset windows)
scratch="$(mktemp -d "${TMPDIR:-/tmp}/gridrace-windows-package.XXXXXX")"
trap 'sh "$wine" "$prefix" stop; rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$win/$name.zip")

[ "$(ls "$scratch")" = "$name" ] || fail "the zip does not hold the one folder $name: $(ls "$scratch")"
folder="$scratch/$name"
[ "$(ls "$folder" | tr '\n' ' ')" = "README.txt examples gridrace.exe " ] ||
    fail "$name holds $(ls "$folder" | tr '\n' ' '), not gridrace.exe, README.txt and examples/"
# Windows' own DLLs only: the C and C++ run-times, SDL2, libpng and zlib are inside the program.
for dll in $(x86_64-w64-mingw32-objdump -p "$folder/gridrace.exe" | sed -n 's/^\tDLL Name: //p'); do
    case "$(echo "$dll" | tr '[:upper:]' '[:lower:]')" in
        kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
        oleaut32.dll | imm32.dll | version.dll | winmm.dll | setupapi.dll | msvcrt.dll) ;;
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
[ "$status" -eq 0 ] &&
    echo "check-windows-package: $name.zip is one standalone folder; its $runs examples end under Wine as on Linux"
exit "$status"
