#!/bin/sh
# Builds the libraries of the Windows edition that Debian does not package for mingw-w64, SDL2
# and libpng, as static libraries from Debian's own source packages, and installs them into
# PREFIX. `cmake --preset windows` runs it when PREFIX holds no finished build; later builds
# and clones reuse PREFIX. zlib comes from Debian's libz-mingw-w64-dev.
#
#   scripts/build-mingw-deps.sh PREFIX TOOLCHAIN_FILE SDL2_VERSION LIBPNG_VERSION
#
# apt-get fetches the sources; it needs deb-src entries, which scripts/install-deps.sh windows adds
# when none are configured.
set -eu
[ $# -eq 4 ] || { echo "usage: $0 PREFIX TOOLCHAIN_FILE SDL2_VERSION LIBPNG_VERSION" >&2; exit 64; }
prefix=$1 toolchain=$2 sdl_version=$3 png_version=$4

mkdir -p "$(dirname "$prefix")"
# One build at a time for the same PREFIX; a second configure waits and then finds it done.
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.complete" ] && exit 0

work=$(mktemp -d "${TMPDIR:-/tmp}/gridrace-mingw-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$prefix.partial"
rm -rf "$stage"

cd "$work"
# Fetches the source package $1 of upstream version $2 into a folder of its own and prints that
# folder. apt may list a version that its archive no longer serves (a security update replaced
# on the mirror): then the next version listed with the same upstream version is taken.
fetch() {
  for v in $(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p'); do
    case "$v" in "$2"-*|"$2"+*) ;; *) continue ;; esac
    mkdir "$1.$v" && cd "$1.$v"
    if apt-get -qq source "$1=$v" >../apt-source.log 2>&1; then
      cd .. && find "$work/$1.$v" -mindepth 1 -maxdepth 1 -type d && return 0
    fi
    cd ..
  done
  [ ! -f apt-source.log ] || cat apt-source.log >&2
  echo "$0: no source package $1 $2 could be fetched; scripts/install-deps.sh windows adds the" \
       "deb-src entries apt needs" >&2
  return 1
}
sdl_src=$(fetch libsdl2 "$sdl_version")
png_src=$(fetch libpng1.6 "$png_version")

configure() {
  cmake -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" "$@" >/dev/null
}

# Only what the window needs: video and events. Audio, joysticks, haptics and sensors are
# left out; the program never starts them.
configure -S "$sdl_src" -B build-sdl -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
cmake --build build-sdl >/dev/null
cmake --install build-sdl >/dev/null

configure -S "$png_src" -B build-png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
cmake --build build-png >/dev/null
cmake --install build-png >/dev/null

touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
