// TIFF files: one page read into a container with its metadata, the page count, and the
// content tests of the TIFF-shaped formats.
//
// The reader walks the directory chain, maps every known tag into the parameters object
// (main, EXIF, GPS, IPTC, XMP, ICC, annotations, colour map, resolution) and then decodes
// the page's strips or tiles. It is reentrant: all state lives in the call.
#pragma once

#include <memory>

#include "codecs/photo/tiff/tiff_detect.h"
#include "imageio/params.h"
#include "imageio/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// Reads page IOParams->TIFF_ImageIndex of the TIFF at the stream's position. IOParams
// nullptr only counts the pages. Bitmap nullptr or Preview: parameters only.
// RelativeOffsets: offsets count from the stream's position at the call (else from 0).
// IgnoreAlpha: no alpha mask is produced; otherwise AlphaMask (created when empty)
// receives the page's alpha samples. IsThumbnail: pages over 400 pixels on a side are
// refused and the bitmap is cleared before decoding. ExifOffsetsFromBase: offsets in the
// EXIF directory count from the main directory's base (else from 0), and without an EXIF
// pointer EXIF tags are looked up in the page's own directory. Header: the 8 header bytes
// when the caller has already read them (the stream then stands just after them), else
// nullptr. PageCount receives the number of directories in the chain.
// Failure sets the abort flag of Progress; stream exceptions pass out.
void DecodeTiff(TPxBitmap* Bitmap, TStream& Stream, Integer& PageCount, TIOParamsVals* IOParams,
                TProgressRec& Progress, Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask,
                Boolean RelativeOffsets, Boolean IgnoreAlpha, Boolean IsThumbnail,
                Boolean ExifOffsetsFromBase, const Byte* Header);

// The number of directories in the chain of the TIFF at the stream's current position.
Integer CountTiffFrames(TStream& Stream);

// Writes Bitmap (nullptr: the tags alone) as a TIFF with the options of IOParams, which it
// may normalise (photometric, bits, samples, compression). InsertMode: the stream holds a
// TIFF from position 0 and the page goes in before page TIFF_ImageIndex (at the end when
// that is past the last page). Answers the number of pages afterwards, 0 when an insert
// fails. Failure sets the abort flag.
Integer EncodeTiff(TStream& Stream, Boolean InsertMode, TPxBitmap* Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress);

// Removes page Index of the TIFF that starts at position 0; answers the number of pages left.
Integer DeleteTiffFrame(TStream& Stream, Integer Index);
