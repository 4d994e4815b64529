#!/bin/sh
# Runs gridrace headless on an example track in a scratch folder and shows what it wrote.
#   scripts/run-example.sh [EXAMPLE_DIR] [BUILD_DIR]
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
example="${1:-$here/examples/small}"
build="${2:-$here/build-release}"
out="$(mktemp -d "${TMPDIR:-/tmp}/gridrace-example.XXXXXX")"
cp "$example/mapa11.txt" "$out/"
cd "$out"
"$build/src/gridrace" --headless --screenshot screen.png
code=$?
echo "exit code: $code"
if [ -f vystup.out ]; then
  echo "route (vystup.out):"
  tr -d '\r' < vystup.out
fi
echo "output folder: $out (mapa11.txt, vystup.out, screen.png)"
exit $code
