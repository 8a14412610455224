#!/usr/bin/env bash
# Makes the phone pictures the tests read, from a wallpaper of Debian's
# desktop-base package, with Debian's own tools (libheif-examples, webp,
# imagemagick, libimage-exiftool-perl; heif_turn.c needs libheif-dev). The files
# are kept in git; this shows how they were made. A red square marks the
# picture's top left corner. Files made again differ in their time stamps only.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert /usr/share/desktop-base/softwaves-theme/grub/grub-4x3.png -resize 160x120 \
    -fill red -draw "rectangle 0,0 23,23" "$work/base.png"
convert "$work/base.png" -quality 92 "$work/base.jpg"
heif-enc -q 60 -o phone.heic "$work/base.jpg"
# A camera's photo carries the day it was taken in its Exif block.
exiftool -q -overwrite_original -DateTimeOriginal="2019:05:01 09:30:00" "$work/base.jpg"
heif-enc -q 60 -o dated.heic "$work/base.jpg"
convert "$work/base.png" "$work/base.ppm"
cc -O2 -o "$work/heif_turn" heif_turn.c $(pkg-config --cflags --libs libheif)
"$work/heif_turn" "$work/base.ppm" turned.heic
# A screenshot with a see-through right half.
convert "$work/base.png" -alpha set -region 80x120+80+0 -alpha transparent +region screenshot.png
cwebp -quiet -q 80 "$work/base.png" -o message.webp
