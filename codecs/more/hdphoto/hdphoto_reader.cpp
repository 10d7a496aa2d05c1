#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/hdphoto/hdphoto_directory.h"
#include "codecs/more/hdphoto/hdphoto_exif_source.h"
#include "codecs/more/hdphoto/hdphoto_formats.h"
#include "codecs/more/hdphoto/hdphoto_isolated.h"
#include "codecs/more/hdphoto/hdphoto_unpack.h"
#include "codecs/photo/exif/exif_block.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/orientation.h"

namespace {

// A flat picture codes to almost nothing, but a stream of n bytes cannot describe more than
// this many bytes of pixels.
constexpr Int64 kPixelExpansion = 4096;
// A thumbnail is the image decoded at 1/16 or 1/4 of its size (the library's own reduced
// resolutions), the first of them whose long side is still this long.
constexpr int kThumbnailLongSide = 160;

// The reduction of a thumbnail as a power of two.
int ThumbnailShift(I32 width, I32 height) {
  const I32 side = std::max(width, height);
  for (int shift : {4, 2})
    if ((side >> shift) >= kThumbnailLongSide) return shift;
  return 0;
}

int Reduced(I32 side, int shift) { return int((Int64(side) + (Int64(1) << shift) - 1) >> shift); }

// The library's orientation (a quarter turn clockwise first, then the flips) as the EXIF
// orientation that turns the stored picture the same way.
int ExifOrientation(U32 orientation) {
  constexpr int kExif[] = {1, 4, 2, 3, 6, 7, 5, 8};
  return orientation < std::size(kExif) ? kExif[orientation] : 1;
}

bool IsQuarterTurn(U32 orientation) { return orientation >= 4; }

// Fills what the parameters tell of the image: the pixel format it comes out in, the size
// of the frame and of what was decoded, the resolution.
void SetParams(const THdpFrameInfo& frame, TPxPixelFormat pf, int width, int height, TIOParamsVals& p) {
  const int channels = PixelFormatChannelCount(pf);
  p.fBitsPerSample = PixelFormatBitCount(pf) / std::max(channels, 1);
  p.fSamplesPerPixel = channels;
  p.fWidth = width;
  p.fHeight = height;
  p.fOriginalWidth = frame.width;
  p.fOriginalHeight = frame.height;
  p.SetImageCount(Integer(frame.frames));
  const TPxGlobalSettings& settings = PxGlobalSettings();
  p.SetDpiX(frame.res_x >= 1 && frame.res_x < 1e6 ? Integer(frame.res_x) : settings.DefaultDPIX);
  p.SetDpiY(frame.res_y >= 1 && frame.res_y < 1e6 ? Integer(frame.res_y) : settings.DefaultDPIY);
  p.FreeColorMap();
}

// The library's rows, as the child sends them in pieces, into the container's rows and alpha
// channel, top to bottom.
class TRowAssembler {
 public:
  TRowAssembler(const THdpReadPlan& plan, TPxBitmap& bitmap, size_t row_bytes)
      : plan_(plan), bitmap_(bitmap), row_bytes_(row_bytes), row_(row_bytes) {}

  void Take(const Byte* data, size_t size) {
    while (size > 0 && y_ < bitmap_.Height()) {
      if (filled_ == 0 && size >= row_bytes_) {
        Unpack(data);
        data += row_bytes_;
        size -= row_bytes_;
        continue;
      }
      const size_t n = std::min(size, row_bytes_ - filled_);
      std::memcpy(row_.data() + filled_, data, n);
      filled_ += n;
      data += n;
      size -= n;
      if (filled_ < row_bytes_) continue;
      Unpack(row_.data());
      filled_ = 0;
    }
    extra_ += size;
  }
  // Every row arrived, and nothing after them.
  bool Whole() const { return y_ == bitmap_.Height() && filled_ == 0 && extra_ == 0; }

 private:
  void Unpack(const Byte* src) {
    Byte* dest = bitmap_.GetScanLine(y_);
    if (plan_.unpack == THdpUnpack::kDirect) {
      std::memcpy(dest, src, row_bytes_);
    } else {
      Byte* alpha = plan_.alpha ? bitmap_.AlphaChannel().GetScanLine(y_) : nullptr;
      UnpackHdpRow(plan_.unpack, src, dest, alpha, bitmap_.Width());
    }
    ++y_;
  }

  const THdpReadPlan& plan_;
  TPxBitmap& bitmap_;
  const size_t row_bytes_;
  std::vector<Byte> row_;
  size_t filled_ = 0;
  int y_ = 0;
  size_t extra_ = 0;
};

}  // namespace

void DecodeHdPhoto(TStream& Stream, TPxBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                   Boolean Preview) {
  Progress.Report(0);
  const Int64 base = Stream.Position();
  const Int64 data_bytes = Stream.Size() - base;
  std::string why;
  if (!CheckHdpDirectory(Stream, why)) return FailHdPhoto(Progress, why);
  TIsolatedSource source(Stream, base, data_bytes);
  THdpFrameInfo frame;
  if (!ReadHdpFrameInfo(source, IOParams.ImageIndex(), frame, Progress)) return;
  THdpReadPlan plan;
  if (!PlanHdpRead(frame.stored, plan)) return FailHdPhoto(Progress, "the file's pixel format is not supported");

  const int shift = IOParams.GetThumbnail() ? ThumbnailShift(frame.width, frame.height) : 0;
  const int width = Reduced(frame.width, shift), height = Reduced(frame.height, shift);
  // The file's stated orientation is what it shows, so the picture opens turned to it; the
  // library gives the rows as stored, the turn is made here.
  const bool quarter = IsQuarterTurn(frame.orientation);
  const int stored_width = Reduced(quarter ? frame.height : frame.width, shift);
  const int stored_height = Reduced(quarter ? frame.width : frame.height, shift);
  // The EXIF fields first: they come from the file's directory through the TIFF reader, which
  // writes its own view of the size; what the codec says is set after it.
  Stream.Seek(base, soBeginning);
  LoadExifFromTiffStream(Stream, IOParams);
  SetParams(frame, plan.pf, width, height, IOParams);
  StateHdpResolution(IOParams.fEXIF_SourceBlock, IOParams.DpiX(), IOParams.DpiY());
  if (!Bitmap || Preview) return;

  const Int64 image_bytes = PixelFormatRowLen(plan.pf, width) * height + (plan.alpha ? Int64(width) * height : 0);
  if (!FitsDecodeBudget(image_bytes, data_bytes, kPixelExpansion))
    return Progress.Fail(ExceedsFileReason(kHdPhoto, width, height));
  if (!Bitmap->Allocate(stored_width, stored_height, plan.pf)) return Progress.Fail(NoMemoryReason(kHdPhoto, width, height));
  Bitmap->RemoveAlphaChannel();
  if (plan.alpha) {
    TPxBitmap& alpha = Bitmap->AlphaChannel();
    if (alpha.Width() != stored_width || alpha.Height() != stored_height)
      return Progress.Fail(NoMemoryReason(kHdPhoto, width, height));
  }
  // The library's rows: as many bytes a pixel as it gives, or 1-bit rows.
  const size_t row_bytes = plan.bytes_per_pixel > 0 ? size_t(plan.bytes_per_pixel) * size_t(stored_width)
                                                    : (size_t(stored_width) + 7) / 8;
  const THdpRowsJob job{IOParams.ImageIndex(), frame.width, frame.height, stored_width, stored_height, plan.decode,
                        plan.convert, plan.alpha, row_bytes};
  TRowAssembler assembler(plan, *Bitmap, row_bytes);
  const auto received = [&assembler](const Byte* data, size_t size) { assembler.Take(data, size); };
  if (!DecodeHdpRows(source, job, received, Progress, HdpDecodeTimeLimit(Int64(frame.width) * frame.height))) return;
  if (!assembler.Whole()) return FailHdPhoto(Progress, "the image data is damaged (the decoder gave other rows than asked)");
  if (plan.alpha) Bitmap->AlphaChannel().SyncFull();
  if (!PxApplyExifOrientation(*Bitmap, ExifOrientation(frame.orientation)))
    return Progress.Fail(NoMemoryReason(kHdPhoto, width, height));

  // Without the native format asked for, what is neither 1-bit nor RGB becomes 24-bit RGB.
  if (!IOParams.IsNativePixelFormat && plan.pf != px1g && plan.pf != px24RGB) {
    Bitmap->SetPixelFormat(px24RGB);
    if (Bitmap->PixelFormat() != px24RGB) return Progress.Fail(NoMemoryReason(kHdPhoto, width, height));
    SetParams(frame, px24RGB, width, height, IOParams);
  }
  Progress.Report(100);
}

Integer CountHdPhotoFileFrames(const std::string& FileName) {
  try {
    TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    std::string why;
    if (!CheckHdpDirectory(file, why)) return 0;
    TIsolatedSource source(file, 0, file.Size());
    THdpFrameInfo frame;
    TProgressRec progress;
    return ReadHdpFrameInfo(source, 0, frame, progress) ? Integer(frame.frames) : 0;
  } catch (...) {
    return 0;
  }
}
