#!/usr/bin/env bash
# The batch save against the reference tools on one job: COUNT photo-like 12-megapixel JPEG
# files with EXIF, each fitted into 1024 x 1024 and saved as JPEG quality 80 into a folder,
# on THREADS threads. Ours also draws a text watermark with Lanczos 3; vipsthumbnail resizes
# only; ImageMagick's mogrify resizes and annotates. The peers run at their best: THREADS
# processes of one thread each over the files (more threads per process only compete).
# Ours shrinks each photo by 2 while decoding it; mogrify does too, given the hint. At 1024
# vipsthumbnail does not: it shrinks while decoding only where the shrunk picture keeps its
# margin over the box (its --vips-info prints "loading with factor 1 pre-shrink"), so the
# first pair is each tool's own choice, not the same work. The second pair fits into
# 1000 x 1000, where vipsthumbnail shrinks by 2 while decoding as ours does: like with like.
# All write baseline 4:2:0 with the standard Huffman tables: ImageMagick's own default
# computes optimal tables, a second pass over every block that ours does not make. Ours with
# the full decode is timed against ours. Last, mogrify as it runs without the hint to shrink
# while decoding (each photo decoded whole) and with its own Huffman tables. Each pair runs in
# turn (bench/ab.sh).
#   bench/batch_save_bench.sh BUILD_DIR [RUNS] [THREADS] [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [THREADS] [COUNT]}" && pwd)
runs=${2:-3}
threads=${3:-8}
count=${4:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_photos.sh" "$work/in" "$count" 4000x3000

per=$(((count + threads - 1) / threads))
fresh="rm -rf $work/out && mkdir $work/out"
ours="$build/bench/bw_batch_save $work/out $threads $work/in/*.jpg"
"$here/ab.sh" -n "$runs" --setup "$fresh" "$ours" \
  "ls $work/in/*.jpg | VIPS_CONCURRENCY=1 xargs -P $threads -n $per vipsthumbnail --size 1024 -o '$work/out/%s.jpg[Q=80]'"
"$here/ab.sh" -n "$runs" --setup "$fresh" "$build/bench/bw_batch_save --box 1000 $work/out $threads $work/in/*.jpg" \
  "ls $work/in/*.jpg | VIPS_CONCURRENCY=1 xargs -P $threads -n $per vipsthumbnail --size 1000 -o '$work/out/%s.jpg[Q=80]'"
"$here/ab.sh" -n "$runs" --setup "$fresh" "$ours" \
  "ls $work/in/*.jpg | MAGICK_THREAD_LIMIT=1 xargs -P $threads -n $per mogrify -path $work/out \
    -define jpeg:size=1024x1024 -define jpeg:optimize-coding=false -filter Lanczos -resize 1024x1024 -gravity southeast -fill white -font DejaVu-Sans \
    -pointsize 36 -annotate +10+10 Brackwater -quality 80"
"$here/ab.sh" -n "$runs" --setup "$fresh" "$ours" "$build/bench/bw_batch_save --full-decode $work/out $threads $work/in/*.jpg"
"$here/ab.sh" -n "$runs" --setup "$fresh" "$ours" \
  "ls $work/in/*.jpg | MAGICK_THREAD_LIMIT=1 xargs -P $threads -n $per mogrify -path $work/out \
    -resize 1024x1024 -gravity southeast -fill white -font DejaVu-Sans -pointsize 36 -annotate +10+10 Brackwater -quality 80"
