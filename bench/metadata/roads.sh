#!/usr/bin/env bash
# Metadata on every road: each JPEG given is made into two TIFFs (ours, and ImageMagick's with
# the JPEG's metadata copied in by exiftool), each of the three is saved as .jpg, .tif and .jxr
# by bw_save_image, and the .jxr back to .jpg; every output's tags (exiftool -a -G1 -n) are
# compared with its own source's, and exiftool -validate's warnings listed.
#   bench/metadata/roads.sh BUILD OUT_FOLDER FILE.jpg...   (one line per road and file)
#   bench/metadata/summary.py [-v] RESULTS                 (tags, lost and changed per road)
set -uo pipefail
build=${1:?usage: roads.sh BUILD OUT_FOLDER FILE.jpg...}
out=${2:?usage: roads.sh BUILD OUT_FOLDER FILE.jpg...}
shift 2
save=$build/bench/bw_save_image
here=$(cd "$(dirname "$0")" && pwd)
for tool in "$save" exiftool convert python3; do
  command -v "$tool" >/dev/null || { echo "roads.sh: $tool is missing" >&2; exit 2; }
done
mkdir -p "$out"
for f in "$@"; do
  n=$(basename "${f%.*}")
  d=$out/$n
  mkdir -p "$d"
  cp "$f" "$d/src.jpg"
  "$save" "$d/src.jpg" "$d/our.tif" 2>/dev/null || echo "$n: our.tif failed"
  convert "$d/src.jpg" "$d/im.tif" 2>/dev/null &&
    exiftool -q -q -overwrite_original -tagsfromfile "$d/src.jpg" -all:all "$d/im.tif" >/dev/null 2>&1
  for s in src.jpg our.tif im.tif; do
    [ -f "$d/$s" ] || continue
    for ext in jpg tif jxr; do
      "$save" "$d/$s" "$d/$s.$ext" 2>/dev/null || echo "$n: $s -> $ext failed"
    done
    if [ -f "$d/$s.jxr" ]; then
      "$save" "$d/$s.jxr" "$d/$s.jxr.jpg" 2>/dev/null || echo "$n: $s -> jxr -> jpg failed"
    fi
    for o in "$s.jpg" "$s.tif" "$s.jxr" "$s.jxr.jpg"; do
      [ -f "$d/$o" ] || continue
      r=$(python3 "$here/compare.py" "$d/$s" "$d/$o")
      w=$(exiftool -validate -warning -a -q "$d/$o" 2>/dev/null | sed 's/^Warning *: //' | tr '\n' '|')
      echo "$n $s -> $o $r WARN: $w"
    done
  done
done
