/*
 * Reads a DICOM stream from its header to a decoded bitmap, or only as far as the image's
 * parameters. The data set is read first and leaves the stream at the pixel data, the parameters
 * are then published, and the frame is decoded last. Counting frames takes the same path without a
 * bitmap.
 */
#include <cstring>

#include "codecs/common/buffered_read_source.h"
#include "codecs/more/dicom/dicom.h"
#include "codecs/more/dicom/dicom_context.h"
#include "codecs/more/dicom/dicom_elements.h"
#include "codecs/more/dicom/dicom_frame.h"

namespace {

// The image's parameters as the elements gave them, once the pixel data is reached.
void SetImageParams(const TDICOMContext& c) {
  TIOParamsVals& p = c.IOParams;
  p.SetBitsPerSample(c.BitsStored);
  p.SetSamplesPerPixel(c.SamplesPerPixel);
  p.SetWidth(c.Width);
  p.SetHeight(c.Height);
  p.SetOriginalWidth(c.Width);
  p.SetOriginalHeight(c.Height);
  p.SetImageCount(c.FrameCount);
  // An index past the end becomes the last frame: with 5 frames, 9 becomes 4.
  p.SetImageIndex(std::clamp<Integer>(p.ImageIndex(), 0, c.FrameCount - 1));
}

}  // namespace

void DecodeDicom(TStream& Stream, TIOParamsVals& IOParams, TPxBitmap* Bitmap, TProgressRec& Progress,
                 Boolean Preview) {
  TBufferedReadSource source(Stream);
  TStreamReader in(source.Stream());
  TDICOMContext c(IOParams, Progress, in);
  const Int64 start = in.Position();
  char magic[4] = {};
  // When the magic matches, reading goes on right behind it; otherwise the data set is taken to
  // begin at the start.
  if (!(in.Seek(start + 128) && in.Bytes(magic, 4) && std::memcmp(magic, "DICM", 4) == 0)) in.Seek(start);

  const bool pixelData = ReadDicomDataSet(c, IOParams.DICOM_Tags());
  const bool decode = !Preview && Bitmap;
  if (pixelData) {
    SetImageParams(c);
    if (decode) DecodeDicomPixelData(c, *Bitmap);
  } else if (c.ThumbPos >= 0) {
    SetImageParams(c);
    if (decode) DecodeDicomThumbnail(c, c.ThumbPos, *Bitmap);
  } else if (decode) {
    // Only a caller wanting a bitmap gets this failure; a preview just ends without one.
    Progress.Fail("DICOM: the file holds no pixel data");
  }
  IOParams.SetImageCount(c.FrameCount);
}

Integer CountDicomFrames(TStream& Stream) {
  const Int64 start = Stream.Position();
  TIOParamsVals params;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  DecodeDicom(Stream, params, nullptr, progress, true);
  // The caller's stream goes back to where it was, whatever the outcome.
  Stream.Seek(start, soBeginning);
  return abort.load() ? 0 : params.ImageCount();
}

Integer CountDicomFileFrames(const std::string& FileName) {
  TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return CountDicomFrames(file);
}
