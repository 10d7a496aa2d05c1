// The pixel data of a document page, coded in memory before it is written: the page's
// header must give its length (PostScript) or it goes to a file of its own (PDF). Shared by
// the PostScript and PDF writers.
#pragma once

#include <vector>

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/pximage/bitmap.h"

// The rows of a 1-bit image, (width + 7) / 8 bytes each, top row first, a set bit white.
std::vector<Byte> BilevelRowBytes(const TPxBitmap& Bitmap, TProgressRec& Progress);
// The rows of a 1-bit image coded as Group 4 or as Group 3 two-dimensional fax data, most
// significant bit first; a set bit of the image comes out as a 1 of the decoded data.
std::vector<Byte> FaxCodedRows(const TPxBitmap& Bitmap, bool Group4, TProgressRec& Progress);
// A 24-bit image as one JPEG file with the JPEG options of IOParams, in gray or in the three
// components a document's colour image takes (CMYK options would give four). Empty with the
// abort flag set when the JPEG writer failed.
std::vector<Byte> JpegPageData(TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
// One row of a 24-bit image in red, green, blue order.
void RgbRow(const TPxBitmap& Bitmap, Integer Row, Byte* Out);
