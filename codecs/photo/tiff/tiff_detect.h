// Content tests for the formats built on the TIFF structure: plain TIFF, TIFF-structured
// camera RAW files and HD Photo. Directory offsets count from the header, that is from the
// position a test is called at, so a TIFF embedded in a larger stream is recognised too.
#pragma once

#include "platform/core/stream.h"

// More than 8 bytes; "II", or "MM" not followed by 0xBA; a first-directory offset inside the
// stream; and a first directory holding ImageWidth and ImageLength.
Boolean IsTiffStream(TStream& Stream);
// A TIFF whose first directory marks a camera RAW file: DNGVersion, a colour-filter-array or
// linear-raw PhotometricInterpretation, or SubIFDs with a TIFF/EP standard id on a
// thumbnail-sized page.
Boolean IsRawTiffStream(TStream& Stream);
// A little-endian TIFF-like header whose first directory holds the five HD Photo tags.
Boolean IsHdPhotoStream(TStream& Stream);
