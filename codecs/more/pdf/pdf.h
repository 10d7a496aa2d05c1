// PDF 1.4 output (write only): one page per image, several pages to a document. A document
// is begun, given its pages one by one (each coded at once and kept in a temporary file) and
// ended, which writes the whole document to the stream.
#pragma once

#include <memory>

#include "codecs/more/pdf/pdf_document.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// A document with its catalog (object 1) and shared resources (object 2).
std::unique_ptr<TPdfDocument> BeginPdf(TIOParamsVals& IOParams);
// Codes a 1-bit or 24-bit image as the next page, fitted to PDF_PaperWidth x
// PDF_PaperHeight, with PDF_Compression (a 1-bit image asked for JPEG takes Group 3, and the
// parameters say so). A page that cannot be coded or kept fails with the abort flag and a
// reason and is left out of the document.
void AddPdfPage(TPdfDocument& Handle, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
// Completes the document and writes it at the stream's position; a short write sets the
// abort flag. A null handle does nothing. The temporary files go with the handle.
void EndPdf(std::unique_ptr<TPdfDocument> Handle, TStream& Stream, TIOParamsVals& IOParams, TProgressRec& Progress);

// Writes a one-page document holding Bitmap. A short write sets the abort flag.
void EncodePdf(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
