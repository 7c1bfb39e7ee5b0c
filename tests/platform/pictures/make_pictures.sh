#!/usr/bin/env bash
# Writes the MNG and WMF pictures of the image decoder's tests with outside
# tools: ImageMagick's convert (MNG) and Inkscape (WMF, from the SVG files
# beside this script).  The files are kept in the repository; run this only
# to make them again.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Three frames of 8 x 6: red with a blue block at the top left, green, and a
# yellow block on nothing; shown for 0.2, 0.5 and 0.3 s, looping for ever.
convert -size 8x6 xc:red -fill blue -draw "rectangle 0,0 3,2" "$work/f1.png"
convert -size 8x6 xc:lime "$work/f2.png"
convert -size 8x6 xc:none -fill yellow -draw "rectangle 2,2 5,4" "$work/f3.png"
convert -delay 20 "$work/f1.png" -delay 50 "$work/f2.png" -delay 30 "$work/f3.png" \
        -loop 0 animated.mng
convert "$work/f1.png" still.mng
convert "$work/f3.png" clear.mng
for svg in square corners; do
  inkscape "$svg.svg" --export-type=wmf --export-filename="$svg.wmf" 2>/dev/null
done
