#include "imageio/io/params_stream.h"

#include <cstring>
#include <memory>

#include "codecs/photo/tiff/tiff.h"
#include "imageio/io/params_record_fields.h"
#include "imageio/io/params_record_io.h"
#include "imagebase/params/exif_copy.h"
#include "platform/core/atomic_file.h"
#include "platform/core/text.h"

namespace {

// The TIFF codec's calls report through a progress record; these have their own.
struct TOwnProgress {
  TAbortFlag abort{false};
  TFailureReason reason;
  TProgressRec rec;
  TOwnProgress() {
    rec.Aborting = &abort;
    rec.Reason = &reason;
  }
};

// The embedded TIFF page: what the TIFF writer puts into tags from the parameters. Without
// a bitmap the writer only reads them (it settles the sample layout of a picture it writes),
// so the object is handed over as it is rather than copied: a copy would open its colour
// profiles again, which took most of a save's time.
std::vector<Byte> TiffBlock(const TIOParamsVals& Params) {
  TMemoryStream page;
  TOwnProgress progress;
  EncodeTiff(page, false, nullptr, const_cast<TIOParamsVals&>(Params), progress.rec,
             TTiffEncodeOptions{.TagPageCarriesXmpAndAnnotations = true});
  if (progress.rec.Aborted()) throw EWriteError("The image's metadata could not be written: " + progress.reason.Text());
  return page.Release();
}

// The page is read into an object of its own, and only what it carries for the record (the
// EXIF and GPS fields, the XMP packet, the annotations) is taken from there: the TIFF
// reader goes through the property writers, which would fan indexes out, reach an attached
// view and overwrite fields a record of this version does not have.
void ReadTiffBlock(TIOParamsVals& Params, const std::vector<Byte>& block) {
  TIOParamsVals page_params;
  if (!block.empty()) {
    TPxMemStream page(block.data(), Int64(block.size()));
    TOwnProgress progress;
    std::unique_ptr<TPxMask> mask;
    Integer pages = 0;
    // A page of tags has no size, which the reader refuses unless told it may be a thumbnail
    // (that flag only matters to pixels, of which none are read).
    try {
      DecodeTiff(nullptr, page, pages, &page_params, progress.rec, mask,
                 {.Preview = true, .IgnoreAlpha = true, .IsThumbnail = true});
    } catch (const EStreamError& e) {
      progress.rec.Fail(e.what());
    }
    if (progress.rec.Aborted()) {
      const std::string why = progress.reason.Text();
      throw EParamsRecordError("The record's TIFF page is damaged" + (why.empty() ? std::string() : ": " + why));
    }
  }
  CopyExifParams(page_params, Params, true, true);
  Params.fXMP_Info = page_params.fXMP_Info;
  if (page_params.fImagingAnnot && page_params.fImagingAnnot->ObjectsCount() > 0)
    Params.ImagingAnnot().Assign(*page_params.fImagingAnnot);
  else if (Params.fImagingAnnot)
    Params.fImagingAnnot->Clear();
}

void ReadRecord(TIOParamsVals& Params, TStream& Stream, bool checkOnly) {
  TRecordReader in(Stream, checkOnly);
  Integer version = 0;
  in.Int32(version);
  if (version < 0 || version > kParamsRecordVersion)
    throw EParamsRecordError(Format("The record's version %d is not one this program reads (0 to %d)", version,
                                    kParamsRecordVersion));
  in.SetVersion(version);
  if (version >= kTiffBlockVersion) {
    std::vector<Byte> block;
    in.Bytes(block, "TIFF page");
    ReadTiffBlock(Params, block);
  }
  VisitRecordFields(in, Params);
}

}  // namespace

void SaveToStream(const TIOParamsVals& Params, TStream& Stream) { SaveToStream(Params, Stream, kParamsRecordVersion); }

void SaveToStream(const TIOParamsVals& Params, TStream& Stream, Integer Version) {
  if (Version < 0 || Version > kParamsRecordVersion)
    throw EWriteError(Format("No parameter record of version %d exists", Version));
  TMemoryStream record;
  TRecordWriter out(record, Version);
  Integer version = Version;
  out.Int32(version);
  if (Version >= kTiffBlockVersion) {
    const std::vector<Byte> block = TiffBlock(Params);
    out.Bytes(block, "TIFF page");
  }
  VisitRecordFields(out, Params);
  Stream.WriteBuffer(record.Memory(), record.Size());
}

void LoadFromStream(TIOParamsVals& Params, TStream& Stream) {
  // A trial read into a scratch object checks the whole record first, so a damaged one
  // leaves Params as it was; the real read then cannot fail on the same bytes.
  const Int64 start = Stream.Position();
  {
    TIOParamsVals scratch;
    ReadRecord(scratch, Stream, true);
  }
  Stream.Seek(start, soBeginning);
  ReadRecord(Params, Stream, false);
}

void SaveToFile(const TIOParamsVals& Params, const std::string& FileName) {
  TMemoryStream record;
  SaveToStream(Params, record);
  const int error = ReplaceFileContents(FileName, record.Memory(), size_t(record.Size()));
  if (error != 0)
    throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName.c_str(), std::strerror(error)));
}

void LoadFromFile(TIOParamsVals& Params, const std::string& FileName) {
  TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  TPxBufferedReadStream buffered(file);
  LoadFromStream(Params, buffered);
}
