#!/bin/sh
# Serves the browser edition's site on this machine only, for local use:
#   scripts/serve-web.sh [PORT]
#   scripts/serve-web.sh SITE_DIR [PORT]
# then open http://127.0.0.1:PORT/ (8000 by default; the site is build-web/site by default). A
# first argument of digits alone is the port. Any static web server will do as well.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
usage() {
  echo "usage: serve-web.sh [PORT] | SITE_DIR [PORT]" >&2
  exit 64
}
is_port() {
  case "$1" in
    '' | *[!0-9]*) return 1 ;;
  esac
  [ "$1" -ge 1 ] && [ "$1" -le 65535 ]
}
site="$here/build-web/site"
port=8000
case "$#" in
  0) ;;
  1)
    if is_port "$1"; then
      port=$1
    else
      site=$1
    fi
    ;;
  2)
    site=$1
    is_port "$2" || { echo "serve-web.sh: '$2' is not a port (1..65535)" >&2; usage; }
    port=$2
    ;;
  *) usage ;;
esac
if [ ! -f "$site/index.html" ]; then
  echo "serve-web.sh: no site in $site: build it with cmake --preset web && cmake --build --preset web" >&2
  exit 1
fi
echo "Serving $site at http://127.0.0.1:$port/ (Ctrl+C ends)"
# Python's own web server, which also serves FILE.gz (made by the build beside FILE) compressed
# as FILE to a browser that takes gzip.
exec python3 - "$site" "$port" <<'EOF'
import http.server
import os
import sys

site, port = sys.argv[1], int(sys.argv[2])


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=site, **kwargs)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        packed = path + '.gz'
        if 'gzip' not in self.headers.get('Accept-Encoding', '') or not os.path.isfile(packed):
            return super().send_head()
        try:
            body = open(packed, 'rb')
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(os.fstat(body.fileno()).st_size))
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return body


http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
EOF
