#!/bin/sh
# Installs the Debian packages needed to build, test and run gridrace (Debian 12).
set -eu
packages="
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xfonts-base xauth xdotool x11-apps x11-utils imagemagick libx11-dev
  openbox weston libgl1-mesa-dri
  clang libclang-rt-14-dev
  dpkg-dev file desktop-file-utils time hyperfine
"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
