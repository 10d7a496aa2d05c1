#!/usr/bin/env python3
"""compare.py SOURCE OUTPUT: the tags of SOURCE that OUTPUT lost or changed, as one JSON line.

Tags are exiftool's (-a -G1 -n). Left out: the file-level groups, the picture's own tags
(size, strips, resolution, orientation), the thumbnail and preview, empty values, and the
groups only a JPEG file can hold (application segments and trailers) when OUTPUT is no JPEG.
"""
import json
import subprocess
import sys

SKIP_GROUPS = {"File", "System", "ExifTool", "Composite", "JFIF", "Adobe", "IFD1", "PreviewIFD"}
SKIP_PREFIXES = ("MPF", "MPImage", "ICC", "Samsung", "MIE", "PhotoMechanic", "CanonVRD", "FotoStation")
# Segments of a JPEG file other formats have no place for.
JPEG_ONLY = ("FLIR", "GoPro", "InfiRay", "FlashPix", "RMETA", "Photoshop", "Ducky", "AVI1", "Qualcomm",
             "JPEG-HDR", "JUMBF", "SPIFF", "CIFF", "PictureInfo", "MediaJukebox", "AdobeCM", "GraphConv",
             "NITF", "JSON", "Meta", "APP")
PICTURE = {"ImageWidth", "ImageHeight", "BitsPerSample", "Compression", "PhotometricInterpretation",
           "StripOffsets", "RowsPerStrip", "StripByteCounts", "PlanarConfiguration", "SamplesPerPixel",
           "XResolution", "YResolution", "ResolutionUnit", "Orientation", "ExifImageWidth",
           "ExifImageHeight", "ThumbnailImage", "ThumbnailOffset", "ThumbnailLength", "PreviewImage",
           "PreviewImageStart", "PreviewImageLength", "ImageOffset", "ImageByteCount", "AlphaOffset",
           "AlphaByteCount", "PixelFormat", "Transformation", "Uncompressed", "ImageType",
           "WidthResolution", "HeightResolution", "ImageDataDiscard", "AlphaDataDiscard", "SubfileType",
           "YCbCrSubSampling", "ExtraSamples", "FillOrder", "Predictor", "TileWidth", "TileLength",
           "TileOffsets", "TileByteCounts", "PageNumber"}


def tags(path, jpeg_only):
    out = subprocess.run(["exiftool", "-j", "-a", "-G1", "-n", "-b", path], capture_output=True, text=True).stdout
    try:
        found = json.loads(out)[0]
    except (ValueError, IndexError):
        return {}
    kept = {}
    for key, value in found.items():
        if ":" not in key or value in ("", None):
            continue
        group, tag = key.split(":", 1)
        if group in SKIP_GROUPS or group.startswith(SKIP_PREFIXES) or tag in PICTURE:
            continue
        if not jpeg_only and group.startswith(JPEG_ONLY):
            continue
        kept[(group, tag)] = value
    return kept


def main():
    source, output = sys.argv[1], sys.argv[2]
    jpeg = output.lower().endswith((".jpg", ".jpeg"))
    a, b = tags(source, jpeg), tags(output, True)
    lost = [k for k in a if k not in b]
    changed = [k for k in a if k in b and a[k] != b[k]]
    print(json.dumps({"total": len(a), "lost": ["%s:%s" % k for k in lost],
                      "changed": ["%s:%s %r -> %r" % (k[0], k[1], str(a[k])[:60], str(b[k])[:60])
                                  for k in changed]}))


main()
