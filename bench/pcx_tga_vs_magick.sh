#!/usr/bin/env bash
# Opening a 24-megapixel run-length Targa and PCX photo as the viewer does, one whole
# process per open, against ImageMagick decoding the same file to nothing, alternating
# A B A B (bench/ab.sh). Usage: bench/pcx_tga_vs_magick.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/pcx_tga_vs_magick.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ab=$(cd "$(dirname "$0")" && pwd)/ab.sh
cd "$work"
convert rose: -filter triangle -resize 6000x4000! -attenuate 0.15 +noise Gaussian photo.ppm
convert photo.ppm -compress RLE photo.tga
convert photo.ppm photo.pcx
uptime
for f in photo.tga photo.pcx; do
  "$ab" "$build/bench/bw_open_image $f" "/usr/bin/convert $f null:"
done
