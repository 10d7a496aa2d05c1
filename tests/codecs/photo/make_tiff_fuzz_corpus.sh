#!/usr/bin/env bash
# Writes the seed inputs of the TIFF fuzz targets: small pages of every compression and
# storage form libtiff's tiffcp writes, a page with EXIF and GPS directories, a multi-page
# file and cut copies. The page counter gets the same seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-$root/fuzz/corpus/tiff_reader_fuzz}
count=${2:-$root/fuzz/corpus/tiff_count_fuzz}
mkdir -p "$out" "$count"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
C=/usr/bin/convert
$C -size 19x13 -seed 5 plasma:fractal -depth 8 "$tmp/rgb.tif"
$C "$tmp/rgb.tif" -colorspace Gray -depth 8 "$tmp/grey.tif"
$C "$tmp/rgb.tif" -colorspace Gray -threshold 50% -depth 1 -type bilevel "$tmp/bilevel.tif"
$C "$tmp/rgb.tif" -colors 6 -type Palette -depth 4 "$tmp/palette.tif"
$C "$tmp/rgb.tif" -depth 16 "$tmp/rgb16.tif"
$C "$tmp/rgb.tif" -colorspace CMYK "$tmp/cmyk.tif"
$C "$tmp/rgb.tif" \( -size 19x13 gradient: \) -alpha off -compose CopyOpacity -composite "$tmp/rgba.tif"
tiffcp -c lzw:2 -r 4 "$tmp/rgb.tif" "$out/rgb_lzw_predictor"
tiffcp -c zip -t -w 16 -l 16 -B "$tmp/rgba.tif" "$out/rgba_zip_tiles_mm"
tiffcp -c packbits -p separate "$tmp/cmyk.tif" "$out/cmyk_packbits_planes"
tiffcp -c jpeg -r 16 "$tmp/rgb.tif" "$out/rgb_jpeg"
# JPEG data of RGB pages and of separated pages, as ImageMagick and tiffcp write them.
$C "$tmp/rgb.tif" -compress JPEG "$out/rgb_jpeg_magick"
tiffcp -c jpeg:r -t -w 16 -l 16 -B "$tmp/rgb.tif" "$out/rgb_jpeg_raw_tiles_mm"
tiffcp -c jpeg -r 16 "$tmp/cmyk.tif" "$out/cmyk_jpeg"
tiffcp -c none -f lsb2msb "$tmp/palette.tif" "$out/palette_lsb"
tiffcp -c zip:2 -B "$tmp/rgb16.tif" "$out/rgb16_zip_predictor_mm"
tiffcp -c lzw "$tmp/grey.tif" "$out/grey_lzw"
tiffcp -c g3:2d -r 5 "$tmp/bilevel.tif" "$out/bilevel_g3"
tiffcp -c g4 -f lsb2msb "$tmp/bilevel.tif" "$out/bilevel_g4_lsb"
tiffcp -c g3:1d "$tmp/bilevel.tif" "$tmp/g3.tif"
tiffcp "$out/grey_lzw" "$tmp/g3.tif" "$out/two_pages"
cp "$out/grey_lzw" "$tmp/exif.tif"
exiftool -q -overwrite_original -GPSLatitude=48.1 -GPSLatitudeRef=N -ExposureTime=0.01 \
  -UserComment=seed -XMP-dc:Title=seed "$tmp/exif.tif"
cp "$tmp/exif.tif" "$out/exif_gps_xmp"
head -c 300 "$out/rgb_lzw_predictor" > "$out/cut_strip"
head -c 40 "$out/two_pages" > "$out/cut_header"
cp "$out/two_pages" "$out/exif_gps_xmp" "$out/rgba_zip_tiles_mm" "$out/cut_header" "$count/"
