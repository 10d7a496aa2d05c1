#include <algorithm>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/hdphoto/hdphoto_decoder.h"
#include "codecs/more/hdphoto/hdphoto_formats.h"
#include "codecs/more/hdphoto/hdphoto_unpack.h"
#include "codecs/photo/exif/exif_block.h"
#include "platform/pximage/global_settings.h"

namespace {

// A flat picture codes to almost nothing, but a stream of n bytes cannot describe more than
// this many bytes of pixels.
constexpr Int64 kPixelExpansion = 4096;
// Rows the library decodes per call: a whole number of its 16-row macroblock rows, so the
// abort flag and the progress are looked at while a large image decodes.
constexpr int kBandRows = 128;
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

// Fills what the parameters tell of the image: the pixel format it comes out in, the size
// of the frame and of what was decoded, the resolution.
void SetParams(const THdpFrame& frame, TPxPixelFormat pf, int width, int height, TIOParamsVals& p) {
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

// Decodes the frame into the container, band by band: straight into its rows where the
// library's rows are the container's (or become them in place), else through a band buffer.
bool DecodePixels(PKImageDecode* source, PKFormatConverter* converter, const THdpReadPlan& plan, TPxBitmap& bitmap,
                  bool whole, TProgressRec& progress) {
  const int width = bitmap.Width(), height = bitmap.Height();
  const bool in_place =
      plan.unpack == THdpUnpack::kDirect || plan.unpack == THdpUnpack::kInvertCmyk || plan.unpack == THdpUnpack::kRgbSwap;
  Byte* alpha_rows = plan.alpha ? bitmap.AlphaChannel().Bits() : nullptr;
  const int alpha_len = plan.alpha ? bitmap.AlphaChannel().RowLen() : 0;
  // A reduced decode is made in one call: the library's bands are of the full image.
  const int band = whole ? height : kBandRows;
  const size_t buffer_row = size_t(plan.bytes_per_pixel) * size_t(width);
  std::vector<Byte> buffer;
  if (!in_place) buffer.resize(buffer_row * size_t(std::min(band, height)));
  TRowProgress rows(progress, height);
  for (int y = 0; y < height; y += band) {
    if (rows.Aborted()) return false;
    const int n = std::min(band, height - y);
    const PKRect rect{0, y, width, n};
    Byte* target = in_place ? bitmap.GetScanLine(y) : buffer.data();
    const U32 stride = U32(in_place ? bitmap.RowLen() : buffer_row);
    const ERR err = converter ? converter->Copy(converter, &rect, target, stride) : source->Copy(source, &rect, target, stride);
    if (!CheckJxr(err, progress, "the image data cannot be decoded")) return false;
    for (int r = 0; r < n; ++r) {
      const Byte* src = in_place ? bitmap.GetScanLine(y + r) : buffer.data() + buffer_row * size_t(r);
      Byte* alpha = alpha_rows ? alpha_rows + size_t(alpha_len) * size_t(y + r) : nullptr;
      UnpackHdpRow(plan.unpack, src, bitmap.GetScanLine(y + r), alpha, width);
    }
    rows.Done(y + n);
  }
  return true;
}

}  // namespace

void DecodeHdPhoto(TStream& Stream, TPxBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                   Boolean Preview) {
  Progress.Report(0);
  const Int64 base = Stream.Position();
  const Int64 data_bytes = Stream.Size() - base;
  TJxrStream bridge(Stream);
  THdpFrame frame;
  std::string why;
  if (!OpenHdpFrame(Stream, bridge, IOParams.ImageIndex(), frame, why)) return FailHdPhoto(Progress, why);
  THdpReadPlan plan;
  if (!PlanHdpRead(frame.stored, plan)) return FailHdPhoto(Progress, "the file's pixel format is not supported");

  const int shift = IOParams.GetThumbnail() ? ThumbnailShift(frame.width, frame.height) : 0;
  const int width = Reduced(frame.width, shift), height = Reduced(frame.height, shift);
  // The EXIF fields first: they come from the file's directory through the TIFF reader, which
  // writes its own view of the size; what the codec says is set after it. The decoder goes
  // on from where its header left the stream.
  const Int64 decoder_at = Stream.Position();
  Stream.Seek(base, soBeginning);
  LoadExifFromTiffStream(Stream, IOParams);
  Stream.Seek(decoder_at, soBeginning);
  SetParams(frame, plan.pf, width, height, IOParams);
  if (!Bitmap || Preview) return;

  const Int64 image_bytes = PixelFormatRowLen(plan.pf, width) * height + (plan.alpha ? Int64(width) * height : 0);
  if (!FitsDecodeBudget(image_bytes, data_bytes, kPixelExpansion))
    return Progress.Fail(ExceedsFileReason(kHdPhoto, width, height));
  if (!Bitmap->Allocate(width, height, plan.pf)) return Progress.Fail(NoMemoryReason(kHdPhoto, width, height));
  Bitmap->RemoveAlphaChannel();
  if (plan.alpha) {
    TPxBitmap& alpha = Bitmap->AlphaChannel();
    if (alpha.Width() != width || alpha.Height() != height) return Progress.Fail(NoMemoryReason(kHdPhoto, width, height));
  }

  PKImageDecode* decoder = frame.decoder.get();
  // The whole frame, at full or reduced resolution: the library takes both from these.
  decoder->WMP.wmiI.cROILeftX = 0;
  decoder->WMP.wmiI.cROITopY = 0;
  decoder->WMP.wmiI.cROIWidth = size_t(frame.width);
  decoder->WMP.wmiI.cROIHeight = size_t(frame.height);
  decoder->WMP.wmiI.cThumbnailWidth = size_t(width);
  decoder->WMP.wmiI.cThumbnailHeight = size_t(height);
  decoder->WMP.wmiI.bSkipFlexbits = FALSE;
  // Alpha is decoded only when asked for, whether the file keeps it in a plane of its own or
  // among the colours.
  decoder->WMP.wmiSCP.uAlphaMode = plan.alpha ? 2 : 0;
  TJxrConverter converter;
  if (plan.convert) {
    PKFormatConverter* raw = nullptr;
    if (!CheckJxr(PKCodecFactory_CreateFormatConverter(&raw), Progress, "the pixel format converter cannot be created"))
      return;
    converter.reset(raw);
    if (!CheckJxr(raw->Initialize(raw, decoder, nullptr, plan.decode), Progress, "the pixel format cannot be converted"))
      return;
  }
  if (!DecodePixels(decoder, converter.get(), plan, *Bitmap, shift > 0, Progress)) return;
  if (plan.alpha) Bitmap->AlphaChannel().SyncFull();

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
    return CountHdpFrames(file);
  } catch (...) {
    return 0;
  }
}
