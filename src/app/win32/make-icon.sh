#!/usr/bin/env bash
# Draws the program's icon (a white aircraft seen from above, with an orange
# livery stripe, on a blue rounded square) and writes Osterlin.ico with the
# 32x32 and 16x16 images Windows asks for, as 32-bit bitmaps with alpha. It is
# the one icon of both builds: the Windows program's icon resource, and on
# Linux the window's icon (the build embeds the file; ui/icon_file.cpp reads
# such bitmaps). Run by hand after changing the drawing; the .ico is
# committed, so the build does not need ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
magick=/usr/bin/convert  # ImageMagick itself
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
plane="128,20 142,42 142,98 232,148 232,174 142,148 139,194 180,218 180,236 128,224
       76,236 76,218 117,194 114,148 24,174 24,148 114,98 114,42"
"$magick" -size 256x256 xc:none \
  -fill '#1d4e89' -draw "roundrectangle 8,8 247,247 40,40" \
  -fill white -draw "polygon $plane" \
  -fill '#f08a24' -draw "rectangle 122,56 134,196" \
  -fill '#f08a24' -draw "polygon 204,140 232,156 232,174 204,164" \
  -fill '#f08a24' -draw "polygon 52,140 24,156 24,174 52,164" \
  "$big"
"$magick" "$big" -define icon:auto-resize=32,16 Osterlin.ico
