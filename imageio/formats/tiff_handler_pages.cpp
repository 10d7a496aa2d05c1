/*
 * Inserts an image into a TIFF as a page, through a chain of three entry points: a file is opened
 * as a stream, a stream is loaded into a temporary image object, and an image is encoded as a TIFF
 * in memory for InsertTIFFStream. A failed load or encode answers false before that last call.
 */
#include <unistd.h>

#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/tiff/tiff_handler.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// The image of the I/O object as one TIFF page in memory; JPEG sources keep JPEG coding.
bool SaveAsTiff(TPxImageIO& io, TMemoryStream& out) {
  TPxBitmap* bitmap = io.PxBitmap();
  if (!bitmap || bitmap->IsEmpty()) return false;
  TIOParamsVals& params = io.Params();
  // This changes the caller's own parameters, and the setting stays after the call.
  if (params.FileType() == ftJPEG) params.SetTIFF_Compression(ioTIFF_JPEG);
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  EncodeTiff(out, false, bitmap, params, progress);
  // Rewound so that the insert reads the page from its start.
  out.SetPosition(0);
  return !aborting;
}

}  // namespace

Boolean TPxTIFFHandler::InsertPageAsFile(const std::string& FileName, Integer pageIndex) {
  if (::access(FileName.c_str(), F_OK) != 0) return false;
  TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return InsertPageAsStream(file, pageIndex);
}

Boolean TPxTIFFHandler::InsertPageAsStream(TStream& Stream, Integer pageIndex) {
  TPxImageIO io;
  io.LoadFromStream(Stream);
  if (io.Aborting()) return false;
  return InsertPageAsImage(io, pageIndex);
}

Boolean TPxTIFFHandler::InsertPageAsImage(TPxImageIO& Viewer, Integer pageIndex) {
  TMemoryStream page;
  if (!SaveAsTiff(Viewer, page)) return false;
  // With 3 pages, index 1 stays 1, while -1, 3 or 7 become 3, just past the last page.
  const Integer at = pageIndex >= 0 && pageIndex < GetPagesCount() ? pageIndex : GetPagesCount();
  return InsertTIFFStream(page, at);
}
