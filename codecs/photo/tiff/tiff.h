// TIFF files: one page read into a container with its metadata, the page count, and the
// content tests of the TIFF-shaped formats.
//
// The reader walks the directory chain, maps every known tag into the parameters object
// (main, EXIF, GPS, IPTC, XMP, ICC, annotations, colour map, resolution) and then decodes
// the page's strips or tiles. It is reentrant: all state lives in the call.
#pragma once

#include <memory>

#include "codecs/photo/tiff/tiff_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// How DecodeTiff reads; the defaults read a whole file's page with its alpha.
struct TTiffDecodeOptions {
  bool Preview = false;  // parameters only, no pixels
  // Offsets count from the stream's position at the call (else from 0).
  bool RelativeOffsets = false;
  // No alpha mask is produced; otherwise AlphaMask (created when empty) receives the
  // page's alpha samples.
  bool IgnoreAlpha = false;
  // Pages over 400 pixels on a side are refused and the bitmap is cleared before decoding.
  bool IsThumbnail = false;
  // Offsets in the EXIF directory count from the main directory's base (else from 0), and
  // without an EXIF pointer EXIF tags are looked up in the page's own directory.
  bool ExifOffsetsFromBase = false;
  // The 8 header bytes when the caller has already read them (the stream then stands just
  // after them), else nullptr.
  const Byte* Header = nullptr;
  // The page's EXIF is also kept whole, as the block a JPEG carries (EXIF_SourceBlock), and
  // a page that states what a camera states (its make, a GPS directory...) holds EXIF data
  // even without an EXIF directory: for the reads of a file's page, whose saves carry it.
  bool KeepExifBlock = false;
};

// Reads page IOParams->TIFF_ImageIndex of the TIFF at the stream's position. IOParams
// nullptr only counts the pages. Bitmap nullptr: parameters only. PageCount receives the
// number of directories in the chain. Failure sets the abort flag of Progress; stream
// exceptions pass out.
void DecodeTiff(TPxBitmap* Bitmap, TStream& Stream, Integer& PageCount, TIOParamsVals* IOParams,
                TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaMask, const TTiffDecodeOptions& Options = {});

// The same read with every option spelled out in order, for callers written against the
// positional form.
void DecodeTiff(TPxBitmap* Bitmap, TStream& Stream, Integer& PageCount, TIOParamsVals* IOParams,
                TProgressRec& Progress, Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask,
                Boolean RelativeOffsets, Boolean IgnoreAlpha, Boolean IsThumbnail,
                Boolean ExifOffsetsFromBase, const Byte* Header);

// The number of directories in the chain of the TIFF at the stream's current position.
Integer CountTiffFrames(TStream& Stream);

// Writes one little-endian page. Without InsertMode a new TIFF starts at the stream's
// position; with it, the stream holds a little-endian TIFF from position 0 and the page is
// appended to its end and linked in before page IOParams.TIFF_ImageIndex (at the end when
// that index is past the last page, or negative). Bitmap nullptr writes a page of tags
// only (EXIF, GPS, description, resolution). IOParams' photometric interpretation, bits,
// samples and compression are normalised to what is written. Answers the file's page
// count afterwards; 0 when the abort flag ends the call (a stream that takes fewer bytes,
// an insert into data that is not a little-endian TIFF). JPEG errors pass as exceptions.
Integer EncodeTiff(TStream& Stream, Boolean InsertMode, TPxBitmap* Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress);

// How EncodeTiff writes beyond its arguments.
struct TTiffEncodeOptions {
  // A page of tags only (no bitmap) also carries the XMP packet and the annotations, for a
  // record whose only place for them is that page.
  bool TagPageCarriesXmpAndAnnotations = false;
};
Integer EncodeTiff(TStream& Stream, Boolean InsertMode, TPxBitmap* Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress, const TTiffEncodeOptions& Options);

// Removes page Index of the TIFF that starts at position 0; answers the number of pages left.
Integer DeleteTiffFrame(TStream& Stream, Integer Index);
