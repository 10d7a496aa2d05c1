#!/usr/bin/env bash
# Remakes the seed inputs of gif_reader_fuzz and png_reader_fuzz: small tool-made files, each
# behind the option byte the fuzz targets read first.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
C=/usr/bin/convert
$C -size 7x5 gradient:red-blue -colors 8 -interlace GIF a.gif
$C -size 6x4 xc:red \( -size 3x2 xc:none -set page +1+1 \) -set dispose Previous -loop 2 b.gif
$C -size 5x3 xc:none -fill red -draw "point 1,1" c.gif
$C -size 7x5 gradient:red-blue -define png:color-type=2 a.png
$C -size 7x5 gradient: -colors 4 -interlace PNG -define png:bit-depth=2 -define png:color-type=3 b.png
$C -size 6x4 xc:none -fill blue -draw "point 2,2" PNG32:c.png
pgmramp -lr 6 5 | pamdepth 65535 | pnmtopng -transparent=black -background=white > d.png
for f in a b c; do for opt in 00 1d 04; do
  (printf "\x$opt"; cat $f.gif) > "$root/corpus/gif_reader_fuzz/${f}_$opt"
done; done
for f in a b c d; do for opt in 00 01; do
  (printf "\x$opt"; cat $f.png) > "$root/corpus/png_reader_fuzz/${f}_$opt"
done; done
