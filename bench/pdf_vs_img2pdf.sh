#!/usr/bin/env bash
# A 24-megapixel photo as a JPEG-compressed PDF page, one whole process per document:
# ours opens the JPEG and writes the page (decoding the photo and coding it again at quality
# 90, as a save from the viewer does), against img2pdf, which copies the file's JPEG data
# into the page unchanged, and ghostscript's pdfwrite of the same photo (which passes the
# JPEG data through too), alternating A B A B (bench/ab.sh).
# Usage: bench/pdf_vs_img2pdf.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: bench/pdf_vs_img2pdf.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_photos.sh" "$work" 1 6000x4000
cd "$work"
ours="$build/bench/bw_save_image p0.jpg ours.pdf PDF_COMPRESSION=4 JPEG_QUALITY=90"
uptime
"$here/ab.sh" -n "$rounds" "$ours" "img2pdf p0.jpg -o peer.pdf"
# ghostscript's own JPEG viewer program, drawn into its PDF writer.
gs_job="gs -q -dNOSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o gs.pdf viewjpeg.ps -c '(p0.jpg) viewJPEG'"
"$here/ab.sh" -n "$rounds" "$ours" "$gs_job"
