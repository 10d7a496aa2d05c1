// Bringing the EXIF block a photo was read with up to date, instead of making a new one
// from the fields: a camera's block holds much that no field does (maker notes whose
// offsets count from the block's start, lens data, the Interop directory) and fields that
// were never set must not be written as zeros.
#pragma once

#include <vector>

#include "platform/core/types.h"

class TIOParamsVals;
class TPxBitmap;

// The TIFF part of Params.EXIF_SourceBlock with every tag whose field differs from what
// the block itself gives (the reader's turn to orientation 1, a caller's change) set to
// the field's value, or removed when the field no longer holds one; the thumbnail directory
// made from Thumbnail (none when it is null or empty). Only the entries that can be read
// are kept (ReadExifLayout): a damaged one, or one whose value lay outside the block where
// this appends its own bytes, is left out. Every other byte stays where it stood, so the
// offsets that point into the block (a maker note's own among them) stay right. The old
// thumbnail's bytes are cut off when they end the block. Empty when there is no source
// block or it holds no readable main directory.
std::vector<Byte> PatchExifBlock(TIOParamsVals& Params, const TPxBitmap* Thumbnail);
