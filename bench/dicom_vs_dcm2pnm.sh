#!/usr/bin/env bash
# Reading a 512 x 512, 100-frame, 16-bit DICOM file frame by frame into 8-bit PGM files,
# ours (each frame a load of the file, as the viewer steps through them) against dcm2pnm
# writing all frames with the same per-frame min-max window, alternating A B A B
# (bench/ab.sh); then the same frames compressed as 12-bit JPEG (the extended process), which
# dcm2pnm reads only once dcmdjpeg has expanded them, so its whole job is both. Usage: bench/dicom_vs_dcm2pnm.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: bench/dicom_vs_dcm2pnm.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ab=$(cd "$(dirname "$0")" && pwd)/ab.sh
cd "$work"
# 100 frames of a noisy 16-bit picture (ImageMagick), joined into one multi-frame file by
# dcmtk's own tools: one frame made by img2dcm from a PGM is the template for the rest.
convert rose: -filter triangle -resize 512x512! -colorspace gray -attenuate 0.3 +noise Gaussian -depth 16 frame.pgm
python3 - <<'PY'
import struct
data = open("frame.pgm", "rb").read()
header_end = 0
for _ in range(4):  # magic, width, height, maxval
    while data[header_end] in b" \t\r\n": header_end += 1
    while data[header_end] not in b" \t\r\n": header_end += 1
pixels = data[header_end + 1:]
words = bytearray()
for f in range(100):
    for i in range(0, len(pixels), 2):
        v = (pixels[i] << 8 | pixels[i + 1]) >> 4
        words += struct.pack("<H", (v + f * 7) & 0x0FFF)
def el(g, e, vr, value):
    if len(value) % 2: value += b"\0" if vr == b"UI" else b" "
    if vr in (b"OB", b"OW", b"SQ", b"UN", b"UT"):
        return struct.pack("<HH2sHI", g, e, vr, 0, len(value)) + value
    return struct.pack("<HH2sH", g, e, vr, len(value)) + value
us = lambda g, e, v: el(g, e, b"US", struct.pack("<H", v))
meta = el(2, 1, b"OB", b"\0\1") + el(2, 2, b"UI", b"1.2.840.10008.5.1.4.1.1.7") + \
       el(2, 3, b"UI", b"1.2.3.4") + el(2, 0x10, b"UI", b"1.2.840.10008.1.2.1")
body = el(8, 0x16, b"UI", b"1.2.840.10008.5.1.4.1.1.7") + el(8, 0x18, b"UI", b"1.2.3.4") + \
       us(0x28, 2, 1) + el(0x28, 4, b"CS", b"MONOCHROME2") + el(0x28, 8, b"IS", b"100") + \
       us(0x28, 0x10, 512) + us(0x28, 0x11, 512) + us(0x28, 0x100, 16) + us(0x28, 0x101, 12) + \
       us(0x28, 0x102, 11) + us(0x28, 0x103, 0) + el(0x7FE0, 0x10, b"OW", bytes(words))
open("frames.dcm", "wb").write(b"\0" * 128 + b"DICM" + el(2, 0, b"UL", struct.pack("<I", len(meta))) + meta + body)
PY
mkdir -p ours theirs
uptime
"$ab" -n "$rounds" "$build/bench/bw_dicom_frames frames.dcm ours" "dcm2pnm -q +Fa +Wm +op frames.dcm theirs/frame"
dcmcjpeg +ee frames.dcm extended.dcm
"$ab" -n "$rounds" "$build/bench/bw_dicom_frames extended.dcm ours" \
  "dcmdjpeg extended.dcm expanded.dcm && dcm2pnm -q +Fa +Wm +op expanded.dcm theirs/frame"
