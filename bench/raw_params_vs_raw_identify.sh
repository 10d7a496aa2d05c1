#!/usr/bin/env bash
# The parameters of a folder of camera RAW files, as the browser asks them of every file it
# lists (size and camera, the decoders' identification of each file in the decoders' child
# process), through the built-in reader and through the RAW plug-in, against LibRaw's
# raw-identify identifying the same files in one process, in turn (bench/ab.sh). Without
# FILES, COUNT small DNGs are made.
#   bench/raw_params_vs_raw_identify.sh BUILD_DIR [RUNS] [COUNT | FILE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [COUNT | FILE...]}" && pwd)
runs=${2:-9}
shift $(( $# >= 2 ? 2 : 1 ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -le 1 ] && [[ "${1:-50}" =~ ^[0-9]+$ ]]; then
  count=${1:-50}
  python3 "$here/make_dng.py" "$work/photo.dng" 1000 750
  files=()
  for i in $(seq 1 "$count"); do
    cp "$work/photo.dng" "$work/photo$i.dng"
    files+=("$work/photo$i.dng")
  done
else
  files=("$@")
fi
peer="exec raw-identify ${files[*]}"
echo "built-in reader:"
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_raw_browse -P ${files[*]}" "$peer"
echo "RAW plug-in (the files' extension chooses it):"
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_raw_browse -P -p $build/dcrawlib.so ${files[*]}" "$peer"
