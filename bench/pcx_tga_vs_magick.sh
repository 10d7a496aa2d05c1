#!/usr/bin/env bash
# Opening a 24-megapixel run-length Targa and PCX photo as the viewer does, one whole
# process per open, against ImageMagick decoding the same file to nothing, alternating
# A B A B (farm-bench). Usage: bench/pcx_tga_vs_magick.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: bench/pcx_tga_vs_magick.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert rose: -filter triangle -resize 6000x4000! -attenuate 0.15 +noise Gaussian photo.ppm
convert photo.ppm -compress RLE photo.tga
convert photo.ppm photo.pcx
uptime
for f in photo.tga photo.pcx; do
  farm-bench -n 5 --timeout 300 --vs "/usr/bin/convert $f null:" -- "$build/bench/bw_open_image" "$f"
done
