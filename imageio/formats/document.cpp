// One-page PostScript and PDF documents (written only).
#include "codecs/more/pdf/pdf.h"
#include "codecs/more/postscript/postscript.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// The type is both recorded in the step and used to pick the encoder. Everything other than ftPS
// goes to the PDF encoder, so a third document type would need its own branch.
TPxSaveStep DocumentSave(TIOParamsVals& params, Integer file_type) {
  TPxSaveStep step;
  step.FileType = file_type;
  step.KeepFormats = {px24RGB, px1g};
  // file_type is captured by value because this function has returned by the time Write runs, and
  // a reference to its parameter would dangle. params refers to the caller's object, which must
  // still exist then.
  step.Write = [&params, file_type](TStream& S, TPxBitmap& B, TProgressRec& R) {
    if (file_type == ftPS) EncodePostScript(S, B, params, R);
    else EncodePdf(S, B, params, R);
  };
  return step;
}

}  // namespace

void TPxImageIO::SaveToFilePS(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFilePS, FileName)) return;
  SaveFileProtocol(FileName, DocumentSave(Params(), ftPS));
}

void TPxImageIO::SaveToStreamPS(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamPS, Stream)) return;
  SaveStreamProtocol(Stream, DocumentSave(Params(), ftPS));
}

void TPxImageIO::SaveToFilePDF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFilePDF, FileName)) return;
  SaveFileProtocol(FileName, DocumentSave(Params(), ftPDF));
}

void TPxImageIO::SaveToStreamPDF(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamPDF, Stream)) return;
  SaveStreamProtocol(Stream, DocumentSave(Params(), ftPDF));
}
