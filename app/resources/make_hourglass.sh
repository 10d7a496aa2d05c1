#!/usr/bin/env bash
# Draws HourGlass.bmp, the picture a thumbnail shows until its image has loaded: a light
# hourglass on the grid's dark grey. Run from this folder; the result is committed.
set -euo pipefail
/usr/bin/convert -size 64x64 xc:'#2a2a2a' -fill '#9a9a9a' -stroke '#c8c8c8' -strokewidth 2 \
  -draw 'line 18,10 46,10' -draw 'line 18,54 46,54' \
  -draw 'polygon 21,13 43,13 32,31' -draw 'polygon 32,33 43,51 21,51' \
  -type TrueColor BMP3:HourGlass.bmp
