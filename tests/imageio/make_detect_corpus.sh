#!/bin/sh
# Writes one image per format the registry lists (and a few variants) into the folder
# given, made by tools nobody here wrote: ImageMagick, libtiff-tools, netpbm, OpenJPEG,
# jxrlib, dcmtk and ghostscript. Formats no tool writes are left out. Usage:
#   make_detect_corpus.sh OUTDIR [WIDTH HEIGHT]
# Files are named <variant>.<extension>; a tool that is missing only drops its files.
set -u
out=$1
w=${2:-40}
h=${3:-30}
im=/usr/bin/convert
mkdir -p "$out" && cd "$out" || exit 1

$im -size "${w}x${h}" gradient:red-blue -depth 8 base.ppm || exit 1
pgm() { ppmtopgm base.ppm; }

# ImageMagick
$im base.ppm im.tif
$im base.ppm im.gif
$im base.ppm im.jpg
$im base.ppm -interlace JPEG im-progressive.jpeg
$im base.ppm im.pcx
$im base.ppm im.bmp
$im base.ppm BMP3:im-v3.bmp
$im base.ppm -resize 32x32! im.ico
$im base.ppm -depth 16 im.png
$im base.ppm im.tga
$im base.ppm -compress RLE im-rle.tga
$im base.ppm im.pgm
$im base.ppm im.pbm
$im base.ppm -compress none im-plain.ppm
$im base.ppm im.wbmp
$im base.ppm im.dcx
$im base.ppm im.psd
$im base.ppm -depth 8 rgb:im.raw
# ImageMagick writes icons for ".cur" too; the type word (bytes 2-3) makes it a cursor.
$im base.ppm -resize 32x32! ico:- | perl -pe 'BEGIN{binmode STDIN;binmode STDOUT} s/\A(..)\x01\x00/$1\x02\x00/s' > cursor.cur

# libtiff-tools
ppm2tiff base.ppm libtiff.tif
tiffcp -c lzw libtiff.tif libtiff-lzw.tiff
tiffcp -B libtiff.tif libtiff-bigendian.tif
tiffcp -c zip libtiff.tif libtiff-deflate.tif

# netpbm
cp base.ppm netpbm.ppm
pgm > netpbm.pgm
pgm | pgmtopbm > netpbm.pbm 2>/dev/null
pnmtopng base.ppm > netpbm.png 2>/dev/null
ppmtopcx base.ppm > netpbm.pcx 2>/dev/null
ppmtobmp base.ppm > netpbm.bmp 2>/dev/null
pamtotga base.ppm > netpbm.tga 2>/dev/null
pnmtojpeg base.ppm > netpbm.jpg 2>/dev/null
ppmtogif base.ppm > netpbm.gif 2>/dev/null
pnmtotiff base.ppm > netpbm.tif 2>/dev/null
pgm | pgmtopbm 2>/dev/null | pbmtowbmp > netpbm.wbmp 2>/dev/null

# OpenJPEG (fewer resolution levels than its default, so small images encode)
opj_compress -n 3 -i base.ppm -o openjpeg.jp2 >/dev/null 2>&1
opj_compress -n 3 -i base.ppm -o openjpeg.j2k >/dev/null 2>&1

# jxrlib (reads 24-bit BMP)
$im base.ppm BMP3:jxr-source.bmp && JxrEncApp -i jxr-source.bmp -o jxrlib.jxr >/dev/null 2>&1
rm -f jxr-source.bmp

# dcmtk
img2dcm im.jpg dcmtk.dcm >/dev/null 2>&1

# ghostscript
printf '%%!PS\n/Helvetica findfont 12 scalefont setfont 10 10 moveto (Corpus) show showpage\n' > page.txt
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ps2write -sOutputFile=ghostscript.ps page.txt
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile=ghostscript.eps page.txt
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=ghostscript.pdf page.txt
rm -f page.txt

rm -f base.ppm
# Drop what a tool failed to write.
find . -type f -size 0 -delete
exit 0
