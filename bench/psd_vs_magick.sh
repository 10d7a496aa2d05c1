#!/usr/bin/env bash
# Opening a 24-megapixel PackBits RGB Photoshop file as the viewer does, one whole process
# per open, against ImageMagick decoding the same file to nothing, in turn (A B A B): each
# run's wall seconds, then the medians and their ratio. Usage: bench/psd_vs_magick.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: bench/psd_vs_magick.sh BUILD_DIR [RUNS]}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert rose: -filter triangle -resize 6000x4000! -attenuate 0.15 +noise Gaussian -depth 8 -type truecolor photo.psd
uptime
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
ours=() theirs=()
"$build/bench/bw_open_image" photo.psd >/dev/null 2>&1  # warm the caches
for ((i = 0; i < runs; ++i)); do
  ours+=("$(seconds "$build/bench/bw_open_image" photo.psd)")
  theirs+=("$(seconds /usr/bin/convert photo.psd null:)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
a=$(median "${ours[@]}")
b=$(median "${theirs[@]}")
echo "ours: ${ours[*]}"
echo "ImageMagick: ${theirs[*]}"
echo "medians: ours $a s, ImageMagick $b s, ImageMagick / ours $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')"
