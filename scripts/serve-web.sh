#!/bin/sh
# Serves the browser edition's site on this machine only, for local use:
#   scripts/serve-web.sh [SITE_DIR] [PORT]
# then open http://127.0.0.1:PORT/ (8000 by default). Any static web server will do as well.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
site="${1:-$here/build-web/site}"
port="${2:-8000}"
if [ ! -f "$site/index.html" ]; then
  echo "serve-web.sh: no site in $site: build it with cmake --preset web && cmake --build --preset web" >&2
  exit 1
fi
echo "Serving $site at http://127.0.0.1:$port/ (Ctrl+C ends)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
