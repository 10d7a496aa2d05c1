#!/usr/bin/env bash
# Thumbnails of COUNT 12-megapixel photos fitted into BOX pixels, the grid's whole job in
# one process of ours on THREADS loader threads, against vipsthumbnail over the same files
# at its best: THREADS processes of one thread each (VIPS_CONCURRENCY=1), many files per
# process, each shrinking the JPEG while decoding it. Ours drops the thumbnails; the
# reference writes each one as a small JPEG, which costs it little at that size. The two
# run in turn (bench/ab.sh).
#   bench/thumbnails_vs_vips.sh BUILD_DIR [RUNS] [THREADS] [COUNT] [BOX]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [THREADS] [COUNT] [BOX]}" && pwd)
runs=${2:-7}
threads=${3:-4}
count=${4:-64}
box=${5:-256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_photos.sh" "$work/in" "$count" 4000x3000
per=$(((count + threads - 1) / threads))
"$here/ab.sh" -n "$runs" --setup "rm -rf $work/out && mkdir $work/out" \
  "exec $build/bench/bw_thumbnails $box $threads $work/in/*.jpg" \
  "ls $work/in/*.jpg | VIPS_CONCURRENCY=1 xargs -P $threads -n $per vipsthumbnail --size $box -o '$work/out/%s.jpg'"
