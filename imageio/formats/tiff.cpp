// TIFF files and streams: loads of one page, saves of a new file, and page inserts and
// replacements in an existing file.
#include "codecs/photo/tiff/tiff.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imageio/io/stream_frame.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr int kTiffBuffer = 8192;

// Offsets inside the TIFF count from where it starts in the stream, so a TIFF embedded at
// any position reads as a file of its own.
void DecodeTiffPage(TStream& S, TPxBitmap& B, TIOParamsVals& params, TProgressRec& R,
                    std::unique_ptr<TPxMask>& mask, bool relative_offsets, Integer& pages) {
  TPxBufferedReadStream buffered(S, kTiffBuffer, PxGlobalSettings().UseRelativeStreams);
  DecodeTiff(&B, buffered, pages, &params, R, mask, {.RelativeOffsets = relative_offsets, .KeepExifBlock = true});
}

TPxLoadStep TiffLoad(TIOParamsVals& params, Integer& pages, bool framed) {
  TPxLoadStep step;
  step.FileType = ftTIFF;
  step.FileBufferSize = 0;  // the page decoder buffers for itself
  step.Read = [&params, &pages, framed](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>& Mask) {
    pages = 0;
    if (!framed) return DecodeTiffPage(S, B, params, R, Mask, true, pages);
    // A framed stream must hold a TIFF frame here; the stream is left after its data.
    const TStreamFrame frame = ReadStreamFrame(S);
    if (!frame.Complete || frame.Tag() != "TIFF") return R.Abort();
    DecodeTiffPage(S, B, params, R, Mask, false, pages);
    S.SetPosition(frame.End());
  };
  return step;
}

TPxSaveStep TiffSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftTIFF;
  step.FrameTag = "TIFF";
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodeTiff(S, false, &B, params, R); };
  return step;
}

// The page goes in before page TIFF_ImageIndex of the TIFF that starts the stream. A
// replacement then removes the page it displaced, only once the new one is in, so a failed
// insert never costs the page.
TPxSaveStep TiffInsert(TIOParamsVals& params, Integer& pages, bool replace) {
  TPxSaveStep step;
  step.FileType = ftTIFF;
  step.Insert = true;
  step.Write = [&params, &pages, replace](TStream& S, TPxBitmap& B, TProgressRec& R) {
    const Integer index = params.TIFF_ImageIndex();
    S.SetPosition(0);
    // A failed insert leaves the file as it was; the page it replaces goes only once the
    // new one is in.
    pages = EncodeTiff(S, true, &B, params, R);
    if (!replace || R.Aborted() || pages <= 0) return;
    pages = DeleteTiffFrame(S, index + 1);
  };
  return step;
}

}  // namespace

Integer TPxImageIO::LoadFromFileTIFF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileTIFF, FileName)) return -1;
  Integer pages = 0;
  LoadFileProtocol(FileName, TiffLoad(Params(), pages, false));
  return pages;
}

Integer TPxImageIO::LoadFromStreamTIFF(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamTIFF, Stream)) return -1;
  Integer pages = 0;
  LoadStreamProtocol(Stream, TiffLoad(Params(), pages, StreamHeaders()));
  return pages;
}

void TPxImageIO::SaveToFileTIFF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileTIFF, FileName)) return;
  SaveFileProtocol(FileName, TiffSave(Params()));
}

void TPxImageIO::SaveToStreamTIFF(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamTIFF, Stream)) return;
  SaveStreamProtocol(Stream, TiffSave(Params()));
}

Integer TPxImageIO::InsertToFileTIFF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::InsertToFileTIFF, FileName)) return -1;
  Integer pages = 0;
  SaveFileProtocol(FileName, TiffInsert(Params(), pages, false));
  return pages;
}

Integer TPxImageIO::InsertToStreamTIFF(TStream& Stream) {
  if (Deferred(&TPxImageIO::InsertToStreamTIFF, Stream)) return -1;
  Integer pages = 0;
  SaveStreamProtocol(Stream, TiffInsert(Params(), pages, false));
  return pages;
}

Integer TPxImageIO::ReplaceFileTIFF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::ReplaceFileTIFF, FileName)) return -1;
  Integer pages = 0;
  SaveFileProtocol(FileName, TiffInsert(Params(), pages, true));
  return pages;
}

Integer TPxImageIO::ReplaceStreamTIFF(TStream& Stream) {
  if (Deferred(&TPxImageIO::ReplaceStreamTIFF, Stream)) return -1;
  Integer pages = 0;
  SaveStreamProtocol(Stream, TiffInsert(Params(), pages, true));
  return pages;
}
