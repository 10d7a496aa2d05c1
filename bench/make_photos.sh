#!/usr/bin/env bash
# Makes COUNT photo-like JPEG files of WIDTHxHEIGHT in FOLDER: one base picture with fine
# detail and grain, shifted for every copy so that no two files are alike, 4:2:0 quality 90
# as a camera writes them, with a camera's EXIF (make, model, date taken, GPS).
#   bench/make_photos.sh FOLDER COUNT WIDTHxHEIGHT
set -euo pipefail
folder=${1:?usage: $0 FOLDER COUNT WIDTHxHEIGHT}
count=${2:?usage: $0 FOLDER COUNT WIDTHxHEIGHT}
size=${3:?usage: $0 FOLDER COUNT WIDTHxHEIGHT}
mkdir -p "$folder"
base=$(mktemp --suffix=.ppm)
trap 'rm -f "$base"' EXIT
convert -size 1000x750 plasma:fractal -blur 0x1 -resize "$size!" -attenuate 0.4 +noise Gaussian "$base"
seq 0 $((count - 1)) | xargs -P 4 -I{} sh -c \
  'convert "$1" -roll +$(( $3 * 17 ))+$(( $3 * 11 )) -sampling-factor 2x2 -quality 90 "$2/p$3.jpg"' _ "$base" "$folder" {}
exiftool -q -overwrite_original -Make=Brackcam -Model=Bench '-DateTimeOriginal=2024:05:06 07:08:09' \
  -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=9.25 -GPSLongitudeRef=E "$folder"
