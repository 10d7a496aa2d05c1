#!/usr/bin/env bash
# Writes the seed inputs of the TIFF editor's and the maker-note handler's fuzz targets:
# small TIFFs in both byte orders, with several pages, tiles, fax coding and EXIF, and a
# maker note in every dialect (the first byte of a maker-note seed picks the byte order and
# where the note sits, as the target reads it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
tiff=$root/fuzz/corpus/tiff_handler_fuzz
notes=$root/fuzz/corpus/tags_handler_fuzz
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/convert -size 12x8 gradient:red-blue -compress lzw "$tiff/little_lzw.tif"
tiffcp -B "$tiff/little_lzw.tif" "$tiff/big_lzw.tif"
/usr/bin/convert -size 12x8 gradient:white-black -monochrome -compress group4 "$tmp/g4.tif"
tiffcp "$tiff/little_lzw.tif" "$tmp/g4.tif" "$tiff/two_pages.tif"
tiffcp -t -w 16 -l 16 "$tiff/little_lzw.tif" "$tiff/tiled.tif"
cp "$tiff/little_lzw.tif" "$tiff/exif_gps.tif"
exiftool -q -overwrite_original -Make=Maker -ExposureTime=1/250 -GPSLatitude=54.3 -GPSLatitudeRef=N \
  -InteropIndex=R98 "$tiff/exif_gps.tif"
head -c 300 "$tiff/exif_gps.tif" > "$tiff/cut_exif"
python3 - "$notes" <<'PY'
import struct, sys, os
out = sys.argv[1]
def note(sig, header, big, base, lead):
    e = '>' if big else '<'
    n = bytearray(sig)
    hdr = len(n)
    if header == 'tiff': n += (b'MM' if big else b'II') + struct.pack(e + 'HI', 42, 8)
    if header == 'ifd': n += struct.pack('<I', len(n) + 4)
    d = len(n)
    n += b'\0' * (2 + 12 * 4 + 4)
    v = len(n)
    off = lambda p: lead + p if base == 'abs' else (p - hdr if base == 'hdr' else p)
    struct.pack_into(e + 'H', n, d, 4)
    ents = [(1, 3, 1, struct.pack(e + 'H', 640) + b'\0\0'),
            (2, 4, 3, struct.pack(e + 'I', off(v))),
            (3, 2, 6, struct.pack(e + 'I', off(v + 12))),
            (4, 5, 1, struct.pack(e + 'I', off(v + 18)))]
    for i, (t, ty, c, val) in enumerate(ents):
        struct.pack_into(e + 'HHI', n, d + 2 + 12 * i, t, ty, c)
        n[d + 10 + 12 * i:d + 14 + 12 * i] = val
    n += struct.pack(e + 'III', 7, 8, 9) + b'Lens1\0' + struct.pack(e + 'II', 5, 2)
    return n
seeds = {
    'sony': (b'SONY DSC \0\0\0', None, False, 'abs'),
    'nikon_big': (b'Nikon\0\x02\x10\0\0', 'tiff', True, 'hdr'),
    'nikon_little': (b'Nikon\0\x02\x10\0\0', 'tiff', False, 'hdr'),
    'casio': (b'QVC\0\0\0', None, True, 'abs'),
    'epson': (b'EPSON\0\x01\0', None, False, 'abs'),
    'nikon1': (b'Nikon\0\x01\0', None, False, 'abs'),
    'panasonic': (b'Panasonic\0\0\0', None, False, 'abs'),
    'fujifilm': (b'FUJIFILM', 'ifd', False, 'note'),
    'leica': (b'LEICA\0\0\0', None, False, 'note'),
    'plain_big': (b'', None, True, 'abs'),
}
for name, (sig, header, big, base) in seeds.items():
    lead = 6
    first = (lead << 1) | (0 if big else 1)
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([first]) + note(sig, header, big, base, lead))
PY
