// PostScript Level 2 output (write only): one page per image, several pages to a document.
// A document is begun, given its pages one by one and ended; the stream must stay the same
// throughout, positioned anywhere, as the writer seeks to its own places.
#pragma once

#include <memory>

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// An open document: where its page count is written and where the next page goes.
struct TPostScriptDocument {
  Int64 PagesLine = 0;
  Int64 PagePosition = 0;
  Integer Pages = 0;
};

// Writes the document header (title PS_Title, bounding box from the paper size). A short
// write sets the abort flag and answers nullptr.
std::unique_ptr<TPostScriptDocument> BeginPostScript(TStream& Stream, TIOParamsVals& IOParams,
                                                     TProgressRec& Progress);
// Appends a 1-bit or 24-bit image as the next page, fitted to PS_PaperWidth x PS_PaperHeight
// and coded as PS_Compression asks (colour images take run length for the fax codings,
// 1-bit images Group 3 for JPEG). A page that cannot be written whole fails with the abort
// flag and a reason, and is not counted: the next page or the trailer takes its place.
void AddPostScriptPage(TPostScriptDocument& Handle, TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                       TProgressRec& Progress);
// Writes the trailer where the next page would go and drops anything after it; a null
// handle does nothing.
void EndPostScript(std::unique_ptr<TPostScriptDocument> Handle, TStream& Stream, TProgressRec& Progress);

// Writes a one-page document holding Bitmap. A short write sets the abort flag.
void EncodePostScript(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
