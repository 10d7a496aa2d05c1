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
  # Each file its own, as a camera's are: its first sensor samples, read with the header, hold
  # its number.
  python3 - "$work" "$count" <<'EOF'
import struct, sys
work, count = sys.argv[1], int(sys.argv[2])
photo = open(f"{work}/photo.dng", "rb").read()
for i in range(1, count + 1):
    open(f"{work}/photo{i}.dng", "wb").write(photo[:8] + struct.pack("<64H", *([i] * 64)) + photo[136:])
EOF
  files=()
  for i in $(seq 1 "$count"); do files+=("$work/photo$i.dng"); done
else
  files=("$@")
fi
peer="exec raw-identify ${files[*]}"
echo "built-in reader:"
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_raw_browse -P ${files[*]}" "$peer"
echo "RAW plug-in (the files' extension chooses it):"
"$here/ab.sh" -n "$runs" "exec $build/bench/bw_raw_browse -P -p $build/dcrawlib.so ${files[*]}" "$peer"
