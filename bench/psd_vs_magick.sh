#!/usr/bin/env bash
# Opening a 24-megapixel PackBits RGB Photoshop file as the viewer does, one whole process
# per open, against ImageMagick decoding the same file to nothing, alternating A B A B
# (bench/ab.sh). ImageMagick writes the picture as one layer and the merged image, so the
# open reads both, as the viewer's load of a single-layer file does.
# Usage: bench/psd_vs_magick.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/psd_vs_magick.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ab=$(cd "$(dirname "$0")" && pwd)/ab.sh
cd "$work"
convert rose: -filter triangle -resize 6000x4000! -attenuate 0.15 +noise Gaussian -depth 8 -type truecolor -compress RLE photo.psd
uptime
"$ab" "$build/bench/bw_open_image photo.psd" "/usr/bin/convert photo.psd null:"
