#include <cmath>

#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/hdphoto/hdphoto_exif.h"
#include "codecs/more/hdphoto/hdphoto_formats.h"
#include "codecs/more/hdphoto/hdphoto_quality.h"
#include "codecs/more/hdphoto/hdphoto_stream.h"
#include "codecs/more/hdphoto/hdphoto_unpack.h"

namespace {

// Rows handed to the encoder per call: whole macroblock rows, so the abort flag and the
// progress are looked at while a large image codes.
constexpr int kBandRows = 128;
// The quality the encoder codes at when none is set.
constexpr Double kDefaultQuality = 0.9;

// The same for the calls that write: a failure the output caused is said as such.
class TWriteCheck {
 public:
  TWriteCheck(TProgressRec& progress, const TJxrStream& out, const TJxrStream& alpha)
      : progress_(progress), out_(out), alpha_(alpha) {}
  bool operator()(ERR err, const char* step) const {
    if (!Failed(err)) return true;
    if (out_.WriteFailed() || alpha_.WriteFailed()) progress_.Fail(kShortWriteReason);
    return CheckJxr(err, progress_, step);
  }

 private:
  TProgressRec& progress_;
  const TJxrStream& out_;
  const TJxrStream& alpha_;
};

// n + 1 tiles of whole macroblocks across a side of blocks macroblocks, as even as they come.
U32 SplitTiles(Word slices, size_t blocks, U32* sizes) {
  const size_t n = std::min<size_t>({size_t(slices) + 1, blocks, size_t(MAX_TILES)});
  for (size_t i = 0; i < n; ++i) sizes[i] = U32(blocks * (i + 1) / n - blocks * i / n);
  return U32(n - 1);
}

// The encoder's parameters as the reference encoder sets them, then the property bag.
CWMIStrCodecParam CodecParams(const THdPhotoWriteOptions& options, const PKPixelInfo& pixel, bool alpha, int width,
                              int height) {
  CWMIStrCodecParam scp{};
  scp.cfColorFormat = YUV_444;
  scp.bdBitDepth = BD_LONG;
  scp.bfBitstreamFormat = options.FrequencyOrder ? FREQUENCY : SPATIAL;
  scp.bProgressiveMode = TRUE;
  scp.olOverlap = OL_ONE;
  scp.sbSubband = SB_ALL;
  scp.uAlphaMode = alpha ? 2 : 0;
  scp.uiDefaultQPIndex = 1;
  scp.uiDefaultQPIndexAlpha = 1;
  const bool colour = pixel.cfColorFormat != Y_ONLY && pixel.cfColorFormat != CMYK && pixel.bdBitDepth != BD_1;
  if (options.Lossless) {
    scp.uiDefaultQPIndex = 1;
  } else if (options.UseCodecOptions) {
    scp.uiDefaultQPIndex = std::max<U8>(options.Quality, 1);
    scp.olOverlap = OVERLAP(std::min<int>(options.Overlap, OL_TWO));
    if (colour) scp.cfColorFormat = COLORFORMAT(std::min<int>(options.Subsampling, YUV_444));
  } else {
    ApplyHdpQuality(scp, pixel, options.ImageQuality < 0 ? kDefaultQuality : options.ImageQuality, width);
    if (!colour) scp.cfColorFormat = YUV_444;
  }
  // Inks are coded as inks, not as colours.
  if (pixel.cfColorFormat == CMYK) scp.cfColorFormat = CMYK;
  scp.cNumOfSliceMinus1V = SplitTiles(options.VerticalTileSlices, (size_t(width) + 15) / 16, scp.uiTileX);
  scp.cNumOfSliceMinus1H = SplitTiles(options.HorizontalTileSlices, (size_t(height) + 15) / 16, scp.uiTileY);
  return scp;
}

// The resolution the file records: the parameters' own, else the default.
Float Resolution(Integer dpi, Integer fallback) { return Float(dpi > 0 ? dpi : fallback); }

}  // namespace

void EncodeHdPhotoWith(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                       const THdPhotoWriteOptions& Options) {
  Progress.Report(0);
  if (Bitmap.IsEmpty()) return FailHdPhoto(Progress, "there is no image to write");
  // A picture stored turned, its orientation stated beside it (a camera's photo opened as it
  // is stored), is written upright, on a copy: the file's own orientation is honoured by the
  // library's decoder only where its caller leaves it (the reference decoder, and the
  // programs that decode through it, set it aside), and the main directory's orientation has
  // no place in the file. The pixels are coded anew anyway, so the turn loses nothing.
  const Integer orientation = IOParams.TIFF_Orientation();
  const bool turned = orientation >= 2 && orientation <= 8, quarter = turned && orientation >= 5;
  TPxBitmap copy;
  TPxBitmap* source = &Bitmap;
  if (turned) {
    if (!PxExifOrientedCopy(Bitmap, orientation, copy))
      return Progress.Fail(NoMemoryReason(kHdPhoto, Bitmap.Width(), Bitmap.Height()));
    source = &copy;
  }
  // Formats the file cannot hold as they are (palette, 32-bit, float gray, Lab) go as 24-bit RGB.
  PKPixelFormatGUID format;
  if (!HdpWriteFormat(source->PixelFormat(), false, format)) {
    if (!turned) copy = Bitmap;
    copy.SetPixelFormat(px24RGB);
    if (copy.PixelFormat() != px24RGB) return Progress.Fail(NoMemoryReason(kHdPhoto, Bitmap.Width(), Bitmap.Height()));
    source = &copy;
  }
  const TPxPixelFormat pf = source->PixelFormat();
  const TPxBitmap* alpha_channel = source->AlphaChannelIfAny();
  const bool alpha = alpha_channel && !alpha_channel->Full() && (pf == px24RGB || pf == px48RGB);
  HdpWriteFormat(pf, alpha, format);
  const int width = source->Width(), height = source->Height();

  PKPixelInfo pixel{};
  pixel.pGUIDPixFmt = &format;
  if (!CheckJxr(PixelFormatLookup(&pixel, LOOKUP_FORWARD), Progress, "the pixel format is not known to the encoder")) return;
  CWMIStrCodecParam scp = CodecParams(Options, pixel, alpha, width, height);

  // The EXIF fields go into the directory the encoder writes with the image: nothing is added
  // to the file after it, so a failed write leaves nothing to inject into. Where the encoder's
  // file needs putting right, it is written into memory first and reaches the output whole.
  THdpMetadata metadata(IOParams, quarter);
  TMemoryStream finished;
  TJxrStream bridge(metadata.NeedsFinish() ? finished : Stream);
  // Planar alpha coded in bands goes through a second stream; it stays in memory.
  TMemoryStream alpha_memory;
  TJxrStream alpha_bridge(alpha_memory);
  const TWriteCheck check(Progress, bridge, alpha_bridge);
  PKImageEncode* raw = nullptr;
  if (!CheckJxr(PKImageEncode_Create_WMP(&raw), Progress, "the encoder cannot be created")) return;
  TJxrEncoder encoder(raw);
  const TPxGlobalSettings& settings = PxGlobalSettings();
  Float resolution_x = Resolution(IOParams.DpiX(), settings.DefaultDPIX);
  Float resolution_y = Resolution(IOParams.DpiY(), settings.DefaultDPIY);
  if (quarter) std::swap(resolution_x, resolution_y);
  if (!CheckJxr(raw->Initialize(raw, bridge.Get(), &scp, sizeof scp), Progress, "the encoder cannot be set up") ||
      !CheckJxr(raw->SetPixelFormat(raw, format), Progress, "the pixel format cannot be set") ||
      !CheckJxr(raw->SetSize(raw, width, height), Progress, "the image size cannot be set") ||
      !CheckJxr(raw->SetResolution(raw, resolution_x, resolution_y), Progress, "the resolution cannot be set"))
    return;
  std::string why;
  if (!metadata.Apply(raw, why)) return FailHdPhoto(Progress, why);
  if (!check(raw->WritePixelsBandedBegin(raw, alpha ? alpha_bridge.Get() : nullptr), "the image data cannot be started"))
    return;

  // Rows the encoder takes as they are come straight from the container; the others are
  // packed a band at a time.
  const bool direct = !alpha && pf != pxCMYK;
  const size_t packed_row = size_t(pixel.cbitUnit / 8) * size_t(width);
  std::vector<Byte> band;
  if (!direct) band.resize(packed_row * size_t(std::min(kBandRows, height)));
  TRowProgress rows(Progress, height);
  for (int y = 0; y < height; y += kBandRows) {
    if (rows.Aborted()) return;
    const int n = std::min(kBandRows, height - y);
    Byte* pixels = direct ? source->GetScanLine(y) : band.data();
    const U32 stride = U32(direct ? source->RowLen() : packed_row);
    if (!direct)
      for (int r = 0; r < n; ++r)
        PackHdpRow(pf, source->GetScanLine(y + r), alpha ? alpha_channel->GetScanLine(y + r) : nullptr,
                   band.data() + packed_row * size_t(r), width);
    if (!check(raw->WritePixelsBanded(raw, U32(n), pixels, stride, y + n >= height), "the image data cannot be coded"))
      return;
    rows.Done(y + n);
  }
  if (!check(raw->WritePixelsBandedEnd(raw), "the image data cannot be finished")) return;
  if (bridge.WriteFailed() || alpha_bridge.WriteFailed()) return Progress.Fail(kShortWriteReason);
  if (metadata.NeedsFinish()) {
    std::vector<Byte> file = finished.Release();
    if (!metadata.Finish(file, why)) return FailHdPhoto(Progress, why);
    Int64 written = -1;
    try {
      written = Stream.Write(file.data(), Int64(file.size()));
    } catch (...) {
    }
    if (written != Int64(file.size())) return Progress.Fail(kShortWriteReason);
  }
  Progress.Report(100);
}

void EncodeHdPhoto(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  THdPhotoWriteOptions options;
  options.ImageQuality = IOParams.HDP_ImageQuality();
  options.Lossless = IOParams.HDP_Lossless();
  EncodeHdPhotoWith(Stream, Bitmap, IOParams, Progress, options);
}
