#!/usr/bin/env bash
# Decoding and encoding a 12-megapixel JPEG 2000 image, one whole process per job, against
# the library's own command-line tools with the same thread count (every processor),
# alternating A B A B (bench/ab.sh). Both use the same library: the figures show what our
# stream bridge and component mapping cost. The tools also write their output file, which
# is part of their job. Usage: bench/jpeg2000_vs_openjpeg_tools.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/jpeg2000_vs_openjpeg_tools.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ab=$(cd "$(dirname "$0")" && pwd)/ab.sh
cd "$work"
convert rose: -filter triangle -resize 4000x3000! -attenuate 0.15 +noise Gaussian photo.ppm
opj_compress -i photo.ppm -o photo.jp2 -r 20 > /dev/null
uptime
threads=$(nproc)
"$ab" "$build/bench/bw_open_image photo.jp2" "opj_decompress -threads $threads -i photo.jp2 -o out.ppm"
"$ab" "$build/bench/bw_save_image photo.ppm ours.jp2 J2000_COLORSPACE=1 J2000_RATE=0.05" \
  "opj_compress -threads $threads -i photo.ppm -o out.jp2 -r 20"
