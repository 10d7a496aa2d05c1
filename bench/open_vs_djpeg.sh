#!/usr/bin/env bash
# Opening one photo as the viewer does, from the file to pixels in a new container, one
# whole process per open, against djpeg decoding the same file with the same DCT to
# nothing (it streams rows and never holds the picture), in turn (bench/ab.sh). Then the
# same program with every image's pixels from the heap against ours, to show what the large
# images' own mappings gain. Without FILE, a 24-megapixel photo is made.
#   bench/open_vs_djpeg.sh BUILD_DIR [RUNS] [FILE.jpg]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [FILE.jpg]}" && pwd)
runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=${3:-}
if [ -z "$file" ]; then
  "$here/make_photos.sh" "$work" 1 6000x4000
  file=$work/p0.jpg
fi
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_open_image $file" "exec djpeg -dct int -outfile /dev/null $file"
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_open_image_heap $file" "exec $build/bench/bw_open_image $file"
