// PCX files and streams, and their multi-page form DCX.
#include "codecs/more/pcx/pcx.h"
#include "platform/core/atomic_file.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imageio/io/stream_frame.h"

namespace {

// The reader is told how many bytes the image may take: the whole stream, or the length a
// frame gives.
TPxLoadStep PcxLoad(TIOParamsVals& params, bool framed) {
  TPxLoadStep step;
  step.FileType = ftPCX;
  step.Read = [&params, framed](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    if (!framed) return DecodePcx(S, B, params, Integer(S.Size()), R, false);
    const TStreamFrame frame = ReadStreamFrame(S);
    if (!frame.Complete || frame.Tag(3) != "PCX") return R.Abort();
    if (frame.Tag() == "PCX2") {
      DecodePcx(S, B, params, Integer(frame.Length()), R, false);
      S.SetPosition(frame.End());
      return;
    }
    // An older frame of four bytes, without length.
    S.SetPosition(frame.Start + 4);
    DecodePcx(S, B, params, Integer(S.Size()), R, false);
  };
  return step;
}

TPxSaveStep PcxSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftPCX;
  step.KeepFormats = {px24RGB, px1g};
  step.FrameTag = "PCX2";
  step.FrameOnlySuccess = true;
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodePcx(S, B, params, R); };
  return step;
}

TPxLoadStep DcxLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftDCX;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    DecodeDcx(S, B, params, R, false);
  };
  return step;
}

// The writer puts the page at DCX_ImageIndex of what the stream holds: a new file (or an
// emptied stream) gets a one-page DCX.
TPxSaveStep DcxSave(TIOParamsVals& params, bool empty_first) {
  TPxSaveStep step;
  step.FileType = ftDCX;
  step.Write = [&params, empty_first](TStream& S, TPxBitmap& B, TProgressRec& R) {
    if (empty_first) S.SetSize(0);
    EncodeDcx(S, B, params, R);
  };
  return step;
}

// An insert rebuilds the whole container. It is built in memory and put in the file's
// place only when complete, so a full disk or a cancel leaves the user's file as it was.
TPxSaveStep DcxInsert(TIOParamsVals& params, const std::string& file_name) {
  TPxSaveStep step;
  step.FileType = ftDCX;
  step.Insert = true;
  step.Write = [&params, file_name](TStream& S, TPxBitmap& B, TProgressRec& R) {
    TMemoryStream rebuilt;
    rebuilt.LoadFromStream(S);
    rebuilt.SetPosition(0);
    EncodeDcx(rebuilt, B, params, R);
    if (R.Aborted()) return;
    if (!ReplaceFileAtomically(file_name, std::string(reinterpret_cast<const char*>(rebuilt.Memory()),
                                                      size_t(rebuilt.Size()))))
      R.Abort();
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFilePCX(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFilePCX, FileName)) return;
  LoadFileProtocol(FileName, PcxLoad(Params(), false));
}

void TPxImageIO::LoadFromStreamPCX(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamPCX, Stream)) return;
  LoadStreamProtocol(Stream, PcxLoad(Params(), StreamHeaders()));
}

void TPxImageIO::SaveToFilePCX(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFilePCX, FileName)) return;
  SaveFileProtocol(FileName, PcxSave(Params()));
}

void TPxImageIO::SaveToStreamPCX(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamPCX, Stream)) return;
  SaveStreamProtocol(Stream, PcxSave(Params()));
}

void TPxImageIO::LoadFromFileDCX(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileDCX, FileName)) return;
  LoadFileProtocol(FileName, DcxLoad(Params()));
}

void TPxImageIO::LoadFromStreamDCX(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamDCX, Stream)) return;
  LoadStreamProtocol(Stream, DcxLoad(Params()));
}

void TPxImageIO::SaveToFileDCX(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileDCX, FileName)) return;
  SaveFileProtocol(FileName, DcxSave(Params(), false));
}

void TPxImageIO::SaveToStreamDCX(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamDCX, Stream)) return;
  SaveStreamProtocol(Stream, DcxSave(Params(), true));
}

void TPxImageIO::InsertToFileDCX(const std::string& FileName) {
  if (Deferred(&TPxImageIO::InsertToFileDCX, FileName)) return;
  SaveFileProtocol(FileName, DcxInsert(Params(), FileName));
}
