#!/usr/bin/env bash
# Importing a card of 200 photos (about 1 GB, in two DCIM folders) as the program imports
# them (search, then each photo to a temporary name, flushed, size-checked, renamed), one
# whole process, against `cp -r` of the same tree followed by `sync`, alternating A B A B
# (bench/ab.sh). The target is emptied and the disk synced before every run of either.
# Usage: bench/card_copy_vs_cp.sh BUILD_DIR [WORK_FOLDER]  (WORK_FOLDER: on the disk to measure)
set -euo pipefail
build=$(cd "${1:?usage: bench/card_copy_vs_cp.sh BUILD_DIR [WORK_FOLDER]}" && pwd)
work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/card_copy.XXXXXX")
trap 'rm -rf "$work"' EXIT
ab=$(cd "$(dirname "$0")" && pwd)/ab.sh
for folder in 100PHOTO 101PHOTO; do
  mkdir -p "$work/card/DCIM/$folder"
  for i in $(seq -w 1 100); do
    head -c $((5 * 1024 * 1024)) /dev/urandom > "$work/card/DCIM/$folder/IMG_$i.JPG"
  done
done
sync
"$ab" -n 5 --setup "rm -rf '$work/target' && mkdir '$work/target' && sync" \
  "$build/bench/bw_card_copy '$work/card/DCIM' '$work/target'" \
  "cp -r '$work/card/DCIM' '$work/target/' && sync"
