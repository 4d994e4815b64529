#!/bin/sh
# Installs the Debian packages needed to build, test and run gridrace (Debian 12), the browser
# edition and its tests included.
set -eu
packages="
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xfonts-base xauth xdotool x11-apps x11-utils imagemagick libx11-dev
  openbox weston libgl1-mesa-dri
  clang libclang-rt-14-dev
  dpkg-dev file desktop-file-utils time hyperfine
  emscripten chromium
"
# The browser tests run on node and install their tools with npm. A node or npm that did not
# come from Debian's own packages is used as it is: Debian's would conflict with it.
command -v node >/dev/null 2>&1 || packages="$packages nodejs"
command -v npm >/dev/null 2>&1 || packages="$packages npm"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get -o DPkg::Lock::Timeout=600 update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $missing
