#!/usr/bin/env python3
"""Writes a DNG of a Bayer sensor (RGGB, 16-bit samples of 12-bit range, uncompressed) with
smooth gradients and some noise, the size a camera's would be: make_dng.py OUT WIDTH HEIGHT."""
import array
import random
import struct
import sys


def main():
    out, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(7)
    noise = [rng.randrange(0, 64) for _ in range(4096)]
    # 64 distinct rows, repeated down the sensor with a rising level: enough texture for the
    # interpolation and the histogram, made in seconds.
    distinct = []
    for y in range(64):
        row = array.array("H", bytes(2 * width))
        even = y % 2 == 0
        for x in range(width):
            colour = (0 if even else 1) + (x & 1)
            row[x] = 300 + (1500 * x) // width + 400 * colour + noise[(x * 7 + y * 13) & 4095]
        distinct.append(row)
    rows = []
    for y in range(height):
        level = (1000 * y) // height
        row = array.array("H", distinct[y % 64])
        rows.append(array.array("H", (min(v + level, 4095) for v in row)).tobytes())
    raw = b"".join(rows)
    entries = []

    def entry(tag, typ, values):
        fmt = {1: "B", 2: "s", 3: "H", 4: "I", 5: "II", 10: "ii"}[typ]
        if typ == 2:
            data = values.encode() + b"\0"
            count = len(data)
        else:
            data = b"".join(struct.pack("<" + fmt, *(v if isinstance(v, tuple) else (v,))) for v in values)
            count = len(values)
        entries.append((tag, typ, count, data))

    raw_offset = 8
    entry(254, 4, [0])
    entry(256, 4, [width])
    entry(257, 4, [height])
    entry(258, 3, [16])
    entry(259, 3, [1])
    entry(262, 3, [32803])
    entry(271, 2, "Brackwater")
    entry(272, 2, "Bench Sensor")
    entry(273, 4, [raw_offset])
    entry(277, 3, [1])
    entry(278, 4, [height])
    entry(279, 4, [len(raw)])
    entry(284, 3, [1])
    entry(33421, 3, [2, 2])
    entry(33422, 1, [0, 1, 1, 2])
    entry(50706, 1, [1, 4, 0, 0])
    entry(50708, 2, "Brackwater Bench Sensor")
    entry(50717, 3, [4095])
    entry(50721, 10, [(1, 1), (0, 1), (0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (1, 1)])
    entry(50728, 5, [(1, 1), (1, 1), (1, 1)])
    entry(50778, 3, [21])
    ifd_offset = raw_offset + len(raw)
    ifd_size = 2 + 12 * len(entries) + 4
    extra = b""
    body = struct.pack("<H", len(entries))
    for tag, typ, count, data in sorted(entries):
        if len(data) <= 4:
            body += struct.pack("<HHI", tag, typ, count) + data.ljust(4, b"\0")
        else:
            body += struct.pack("<HHII", tag, typ, count, ifd_offset + ifd_size + len(extra))
            extra += data + (b"\0" if len(data) % 2 else b"")
    body += struct.pack("<I", 0)
    with open(out, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd_offset) + raw + body + extra)


main()
