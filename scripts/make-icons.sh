#!/bin/sh
# Makes the program's icons from share/icons/gridrace.svg and keeps them beside it, so that a
# build needs none of the tools: the PNGs of the hicolor theme (16 to 256 pixels), the Windows
# icon gridrace.ico (16, 32, 48 and 256 pixels) and the 64-pixel BMP that the window sets as its
# icon. Run it after a change to the SVG and commit what it writes.
#   scripts/make-icons.sh          (needs rsvg-convert, icotool and ImageMagick's convert)
set -eu
icons="$(cd "$(dirname "$0")/.." && pwd)/share/icons"
for size in 16 32 48 64 128 256; do
    mkdir -p "$icons/hicolor/${size}x$size/apps"
    rsvg-convert -w "$size" -h "$size" "$icons/gridrace.svg" -o "$icons/hicolor/${size}x$size/apps/gridrace.png"
done
icotool -c -o "$icons/gridrace.ico" "$icons"/hicolor/16x16/apps/gridrace.png \
    "$icons"/hicolor/32x32/apps/gridrace.png "$icons"/hicolor/48x48/apps/gridrace.png \
    -r "$icons"/hicolor/256x256/apps/gridrace.png
# Opaque, 24 bits a pixel, bottom row first: the plain form that SDL reads.
convert "$icons/hicolor/64x64/apps/gridrace.png" -alpha off -type TrueColor BMP3:"$icons/gridrace-64.bmp"
