#!/usr/bin/env bash
# Turning a 24-megapixel 4:2:0 photo a quarter turn clockwise without decoding it, as the
# browser's rotate command does (markers copied, edges trimmed), one whole process per
# turn, against jpegtran doing the same work, in turn A B A B (bench/ab.sh). The second pair
# adds our EXIF refresh (orientation and a new thumbnail), which jpegtran does not do. Both
# run pinned to one processor, then to four (CORES overrides them: a list of taskset sets).
# Ours also flushes the new file to the disk before renaming it over the old, which jpegtran
# does not: that wait is in our wall time, not in our processor time.
# Usage: bench/turn_jpeg_vs_jpegtran.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench/turn_jpeg_vs_jpegtran.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/convert rose: -filter triangle -resize 6000x4000! -attenuate 0.15 +noise Gaussian \
  -sampling-factor 2x2 -quality 92 photo.jpg
exiftool -q -overwrite_original -Make=Maker -Orientation#=6 photo.jpg
uptime
for cores in ${CORES:-4 4-7}; do
  echo "== pinned to processors $cores"
  pin="taskset -c $cores"
  theirs="$pin jpegtran -rotate 90 -trim -copy all -outfile theirs.jpg photo.jpg"
  "$here/ab.sh" -n 9 "$pin $build/bench/bw_turn_jpeg photo.jpg ours.jpg" "$theirs"
  "$here/ab.sh" -n 9 "$pin $build/bench/bw_turn_jpeg --exif photo.jpg ours.jpg" "$theirs"
done
uptime
