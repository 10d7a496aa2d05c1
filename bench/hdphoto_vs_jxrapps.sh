#!/usr/bin/env bash
# Decoding and encoding a 12-megapixel HD Photo, one whole process per job, against the
# library's own command-line tools, alternating A B A B (bench/ab.sh). Both sides read and
# write the same kinds of file: decoding turns the HD Photo into a BMP, encoding a BMP into an
# HD Photo at quality 0.9 and lossless. The library is the same; the figures show what our
# stream bridge, band loop and the I/O object's protocol cost or save.
# Usage: bench/hdphoto_vs_jxrapps.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/hdphoto_vs_jxrapps.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ab=$(cd "$(dirname "$0")" && pwd)/ab.sh
cd "$work"
convert rose: -filter triangle -resize 4000x3000! -attenuate 0.15 +noise Gaussian -type TrueColor bmp3:photo.bmp
JxrEncApp -i photo.bmp -o photo.jxr -q 0.9 > /dev/null
uptime
echo "decode to BMP: ours, JxrDecApp"
"$ab" "$build/bench/bw_save_image photo.jxr ours.bmp" "JxrDecApp -i photo.jxr -o out.bmp"
echo "encode at quality 0.9: ours, JxrEncApp"
"$ab" "$build/bench/bw_save_image photo.bmp ours.jxr HDP_IMAGEQUALITY=0.9" "JxrEncApp -i photo.bmp -o out.jxr -q 0.9"
echo "encode lossless: ours, JxrEncApp"
"$ab" "$build/bench/bw_save_image photo.bmp lossless.jxr HDP_LOSSLESS=True" "JxrEncApp -i photo.bmp -o out_l.jxr"
uptime
