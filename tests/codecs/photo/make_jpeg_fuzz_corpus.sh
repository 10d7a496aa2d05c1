#!/usr/bin/env bash
# Writes the seed inputs of the JPEG reader's fuzz target: small files of every coding
# process and colour space, with markers and a profile, and cut copies.
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/../../.." && pwd)/fuzz/corpus/jpeg_reader_fuzz}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/convert -size 24x16 gradient:red-blue "$tmp/src.ppm"
cjpeg -quality 50 -outfile "$out/baseline" "$tmp/src.ppm"
cjpeg -progressive -outfile "$out/progressive" "$tmp/src.ppm"
cjpeg -arithmetic -restart 1 -outfile "$out/arithmetic_restart" "$tmp/src.ppm"
cjpeg -grayscale -sample 1x1 -outfile "$out/gray" "$tmp/src.ppm"
cjpeg -rgb -optimize -outfile "$out/rgb" "$tmp/src.ppm"
/usr/bin/convert "$tmp/src.ppm" -colorspace CMYK "$out/ycck"
/usr/bin/convert "$tmp/src.ppm" -profile /usr/share/color/icc/ghostscript/srgb.icc \
  -set comment "seed" "$out/profile_comment" 2>/dev/null || cp "$out/baseline" "$out/profile_comment"
head -c 200 "$out/progressive" > "$out/cut_progressive"
head -c 120 "$out/baseline" > "$out/cut_header"
# The progressive file claiming 64,250 pixels a side: refused before anything is allocated.
sof=$(LC_ALL=C grep -obUaP '\xff\xc2' "$out/progressive" | head -1 | cut -d: -f1)
cp "$out/progressive" "$out/giant_progressive"
printf '\xfa\xfa\xfa\xfa' | dd of="$out/giant_progressive" bs=1 seek=$((sof + 5)) conv=notrunc status=none
