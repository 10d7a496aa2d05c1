// The EXIF block: EXIF data travelling between files and an image's parameters as a small
// TIFF structure (the APP1 "Exif" segment of JPEG files, the EXIF part of RAW and HD Photo
// files), and the conversions the parameters object shares with it.
#pragma once

#include <string>
#include <vector>

#include "imagebase/params/exif_copy.h"
#include "imagebase/params/exif_dates.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"

class TIOParamsVals;

// The largest EXIF block a JPEG APP1 segment can carry.
constexpr Integer kMaxJpegExifBlock = 65533;

// The zero-terminated text at data (at most length bytes) is exactly "Exif".
bool IsExifBlock(const void* data, Integer length);

// The EXIF block of IOParams. When the fields were read from a block (EXIF_SourceBlock),
// that block brought up to date: see PatchExifBlock. Otherwise, and when that block cannot
// be read, EncodeNewExifBlock's. WithHeader puts "Exif" and two zero bytes first, for a
// JPEG APP1 segment, and makes the block fit one (kMaxJpegExifBlock bytes): where it would
// not, it loses its thumbnail, then is laid out anew without what RepackExifBlock drops.
// Empty only when no block can be made.
std::vector<Byte> EncodeExifBlock(TIOParamsVals& IOParams, bool WithHeader);

// A new little-endian TIFF of the EXIF and GPS fields, whatever block they were read from:
// directory 0 holds the image tags and the EXIF and GPS sub-directories, directory 1 the
// thumbnail (EXIF_Bitmap) as old-style JPEG when there is one. For the containers that take
// the directories apart and need them in that byte order.
std::vector<Byte> EncodeNewExifBlock(TIOParamsVals& IOParams);
// The directories alone, with no thumbnail page, for containers that keep none of their
// own: the block EncodeExifBlock brings up to date, or with FromFields a new one of the
// fields, as EncodeNewExifBlock makes it.
std::vector<Byte> EncodeExifDirectories(TIOParamsVals& IOParams, bool FromFields);

// Parses an APP1 payload ("Exif", two zero bytes, a TIFF structure) into IOParams: the EXIF
// and GPS fields, the thumbnail (turned upright by the EXIF orientation) and, as
// EXIF_SourceBlock, the TIFF part itself. False when
// the data does not begin with "Exif"; once it does, true even when the TIFF part is
// damaged (the fields then stay as the reader left them).
bool DecodeExifBlock(const void* Data, Integer Length, TIOParamsVals& IOParams);
// The EXIF and GPS fields of a block's TIFF part (no "Exif" header) into IOParams, as
// DecodeExifBlock stores them; the thumbnail and the source block are left alone.
void DecodeExifFields(const Byte* Tiff, size_t Size, TIOParamsVals& IOParams);

// Offset of a TIFF header ("II" or "MM", magic 42, 0x4F52 or 0x5352, a first-directory
// offset inside the stream) within the first 131,072 bytes from the position, relative to
// it; -1 when none. The position is put back.
Int64 FindTiffHeaderInRaw(TStream& Stream);
// EXIF fields and the thumbnail of a TIFF-structured RAW file at the stream's position:
// the narrower of the first two pages that is not all black, when the two differ in
// width. The position is put back. Always true.
bool LoadExifFromRawStream(TStream& Stream, TIOParamsVals& IOParams);
// EXIF fields of the page IOParams.ImageIndex of the TIFF structure at the position,
// straight into IOParams (no thumbnail), and the page's EXIF kept whole as EXIF_SourceBlock
// (ExifBlockOfTiffPage), as a TIFF file's page keeps it. The position is put back. Always
// true.
bool LoadExifFromTiffStream(TStream& Stream, TIOParamsVals& IOParams);
