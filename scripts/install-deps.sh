#!/bin/sh
# Installs the Debian packages needed to build, test and run gridrace (Debian 12). With the
# argument web, also those of the browser edition and its tests; with windows, those of the
# Windows edition, and it makes the source packages that its build compiles reachable (see
# add_source_entries). CI passes both.
#
#   scripts/install-deps.sh [web] [windows]
set -eu
packages="
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libwayland-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xfonts-base xauth xdotool x11-apps x11-utils imagemagick libx11-dev
  openbox weston libgl1-mesa-dri
  clang libclang-rt-14-dev
  dpkg-dev file desktop-file-utils time hyperfine
  lintian appstream librsvg2-bin icoutils
  mandoc groff-base bash-completion zsh fish
"
windows=no
for edition in "$@"; do
  case "$edition" in
    web)
      packages="$packages emscripten chromium python3"
      # The browser tests run on node and install their tools with npm. A node or npm that did
      # not come from Debian's own packages is used as it is: Debian's would conflict with it.
      command -v node >/dev/null 2>&1 || packages="$packages nodejs"
      command -v npm >/dev/null 2>&1 || packages="$packages npm"
      ;;
    windows)
      packages="$packages googletest g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 zip"
      windows=yes
      ;;
    *)
      echo "usage: $0 [web] [windows]" >&2
      exit 64
      ;;
  esac
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# The Windows build compiles SDL2 and libpng from Debian's own source packages, which apt
# fetches only with deb-src entries. When none are configured, the configured deb entries are
# copied as deb-src entries: the same archives, suites and components.
add_source_entries() {
  if grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
     grep -Eqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources; then
    return 1
  fi
  one_line=$(sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' \
               /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
  # deb822: every stanza whose Types name deb, with Types: deb-src.
  stanzas=$(for f in /etc/apt/sources.list.d/*.sources; do
              [ -f "$f" ] && awk 'BEGIN { RS = ""; ORS = "\n\n" }
                { n = split($0, line, "\n"); deb = 0; out = ""
                  for (i = 1; i <= n; i++) {
                    if (line[i] ~ /^Types:/ && line[i] ~ /[[:space:]]deb([[:space:]]|$)/) {
                      deb = 1; line[i] = "Types: deb-src"
                    }
                    out = out line[i] "\n"
                  }
                  if (deb) { printf "%s", out; printf "\n" } }' "$f"
            done)
  [ -n "$one_line$stanzas" ] || return 1
  [ -z "$one_line" ] || printf '%s\n' "$one_line" | $SUDO tee /etc/apt/sources.list.d/gridrace-deb-src.list >/dev/null
  [ -z "$stanzas" ] || printf '%s\n' "$stanzas" | $SUDO tee /etc/apt/sources.list.d/gridrace-deb-src.sources >/dev/null
  return 0
}

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
sources_added=no
if [ "$windows" = yes ] && add_source_entries; then sources_added=yes; fi
if [ "$sources_added" = yes ] || [ -n "$missing" ]; then
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update
fi
[ -z "$missing" ] && exit 0
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y \
  --no-install-recommends $missing
