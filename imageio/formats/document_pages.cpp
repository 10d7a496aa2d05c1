// Multi-page PostScript and PDF documents: opened on a file, given pages one by one, closed.
// The document is written beside the file of its name and takes that file's place when it is
// closed whole, so a document that fails leaves an older file of its name as it was.
#include "codecs/more/pdf/pdf.h"
#include "codecs/more/postscript/postscript.h"
#include <cstring>

#include "imageio/io/failure_reasons.h"
#include "imageio/io/image_io.h"
#include "imageio/io/save_file_stream.h"
#include "platform/core/stream.h"
#include "platform/core/text.h"

namespace {

// A document that failed is dropped with its stream; a whole one takes its file's place.
void PutInPlace(TPxSaveFileStream& document, TProgressRec& progress) {
  if (progress.Aborted()) return;
  if (const int error = document.Commit()) progress.Fail(Format(kPutInPlaceReason, std::strerror(error)));
}

}  // namespace

void TPxImageIO::CreatePSFile(const std::string& FileName) {
  // The document still open is completed first, so that a new file of the same name does
  // not meet it half written.
  ClosePSFile();
  BeginOperation(false);
  fPS_stream = std::make_unique<TPxSaveFileStream>(FileName);
  TProgressRec progress = MakeProgressRec();
  fPS_handle = BeginPostScript(*fPS_stream, *fParams, progress);
  // A file that did not take its header holds no document to add pages to.
  if (!fPS_handle) fPS_stream.reset();
}

void TPxImageIO::AddDocumentPage(bool DocumentOpen, const char* Kind,
                                 const std::function<void(TPxBitmap&, TProgressRec&)>& AddPage) {
  if (!PrepareBitmap({})) return;
  if (!DocumentOpen) {
    BeginOperation(false);
    return MarkFailed(std::string("no ") + Kind + " document is open to add the page to");
  }
  if (!kRgbOrBilevel.Contains(fPxBitmap->PixelFormat())) fPxBitmap->SetPixelFormat(px24RGB);
  BeginOperation(false);
  TProgressRec progress = MakeProgressRec();
  AddPage(*fPxBitmap, progress);
}

void TPxImageIO::SaveToPS() {
  AddDocumentPage(fPS_handle != nullptr, "PostScript", [this](TPxBitmap& bitmap, TProgressRec& progress) {
    AddPostScriptPage(*fPS_handle, *fPS_stream, bitmap, *fParams, progress);
  });
}

void TPxImageIO::ClosePSFile() {
  if (!fPS_handle && !fPS_stream) return;
  BeginOperation(false);
  TProgressRec progress = MakeProgressRec();
  if (fPS_handle && fPS_stream) {
    EndPostScript(std::move(fPS_handle), *fPS_stream, progress);
    PutInPlace(*fPS_stream, progress);
  }
  fPS_handle.reset();
  fPS_stream.reset();
}

void TPxImageIO::CreatePDFFile(const std::string& FileName) {
  ClosePDFFile();
  BeginOperation(false);
  fPDF_stream = std::make_unique<TPxSaveFileStream>(FileName);
  fPDF_handle = BeginPdf(*fParams);
}

void TPxImageIO::SaveToPDF() {
  AddDocumentPage(fPDF_handle != nullptr, "PDF", [this](TPxBitmap& bitmap, TProgressRec& progress) {
    AddPdfPage(*fPDF_handle, bitmap, *fParams, progress);
  });
}

void TPxImageIO::ClosePDFFile() {
  if (!fPDF_handle && !fPDF_stream) return;
  BeginOperation(false);
  TProgressRec progress = MakeProgressRec();
  if (fPDF_handle && fPDF_stream) {
    // The document comes in many small pieces; the file sees them in large blocks.
    TPxBufferedWriteStream buffered(*fPDF_stream, 1 << 20);
    EndPdf(std::move(fPDF_handle), buffered, *fParams, progress);
    if (!buffered.Flush()) progress.Fail(kShortWriteReason);
    PutInPlace(*fPDF_stream, progress);
  }
  fPDF_handle.reset();
  fPDF_stream.reset();
}
