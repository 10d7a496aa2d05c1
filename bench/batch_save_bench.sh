#!/usr/bin/env bash
# The batch save against the reference tools on one job: 200 photo-like 12-megapixel JPEG
# files with EXIF, each fitted into 1024 x 1024 and saved as JPEG quality 80, on 8 threads.
# Ours also draws a text watermark with Lanczos 3; vipsthumbnail resizes only; ImageMagick's
# mogrify resizes and annotates. The three run in turn, several rounds, and the median wall
# time of each is printed with the machine's load.
#   bench/batch_save_bench.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROUNDS]}
rounds=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

# One 4000 x 3000 base picture with fine detail, then 200 shifted copies of it.
convert -size 1000x750 plasma:fractal -blur 0x1 -resize 4000x3000! -attenuate 0.4 +noise Gaussian "$work/base.ppm"
seq 0 199 | xargs -P 8 -I{} sh -c 'convert "$1/base.ppm" -roll +$(( $2 * 17 ))+$(( $2 * 11 )) -quality 90 "$1/in/p$2.jpg"' _ "$work" {}
exiftool -q -overwrite_original -Make=Brackcam -Model=Bench '-DateTimeOriginal=2024:05:06 07:08:09' \
  -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=9.25 -GPSLongitudeRef=E "$work/in"

ours() { rm -rf "$work/o1"; mkdir -p "$work/o1"; "$build/bench/bw_batch_save" "$work/o1" 8 "$work"/in/*.jpg; }
vips() {
  rm -rf "$work/o2"; mkdir -p "$work/o2"
  ls "$work"/in/*.jpg | xargs -P 8 -n 25 vipsthumbnail --size 1024 -o "$work/o2/%s.jpg[Q=80]"
}
magick() {
  rm -rf "$work/o3"; mkdir -p "$work/o3"
  ls "$work"/in/*.jpg | xargs -P 8 -n 25 mogrify -path "$work/o3" -resize 1024x1024 -filter Lanczos \
    -gravity southeast -fill white -font DejaVu-Sans -pointsize 36 -annotate +10+10 Brackwater -quality 80
}
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

: >"$work/t1"; : >"$work/t2"; : >"$work/t3"
ours; vips; magick  # warm-up
for ((r = 0; r < rounds; ++r)); do
  seconds ours >>"$work/t1"; seconds vips >>"$work/t2"; seconds magick >>"$work/t3"
done
echo "load: $(uptime)"
echo "ours (resize, watermark, JPEG q80): median $(median <"$work/t1") s"
echo "vipsthumbnail --size 1024 (resize only): median $(median <"$work/t2") s"
echo "mogrify -resize -annotate -quality 80: median $(median <"$work/t3") s"
