#!/usr/bin/env bash
# Decoding one camera RAW file through our built-in reader, then through the RAW plug-in as
# the program loads it (the file to developed 8-bit RGB in a container, one whole process),
# against LibRaw's dcraw_emu doing the same with the same options (linear interpolation,
# sRGB, no turning, the default white balance) and writing its picture to standard output
# (thrown away), in turn (bench/ab.sh). Without FILE, a 24-megapixel DNG is made.
#   bench/raw_vs_dcraw_emu.sh BUILD_DIR [RUNS] [FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [FILE]}" && pwd)
runs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=${3:-}
if [ -z "$file" ]; then
  python3 "$here/make_dng.py" "$work/sensor.dng" 6000 4000
  file=$work/sensor.dng
fi
peer="exec dcraw_emu -q 0 -o 1 -t 0 -Z - $file"
echo "built-in reader:"
# 20: the camera RAW type, whatever the file's extension.
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_open_image $file 20" "$peer"
echo "RAW plug-in (the file's extension chooses it):"
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_open_image -p $build/dcrawlib.so $file" "$peer"
