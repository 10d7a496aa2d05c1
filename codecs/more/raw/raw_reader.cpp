// The built-in camera RAW reader: the file's EXIF data (its TIFF structure, or a CRW heap),
// then the RAW decoders on our stream, developed through the tone table.
#include <memory>
#include <new>

#include "codecs/common/decode_budget.h"
#include "codecs/more/raw/raw.h"
#include "codecs/more/raw/raw_decoders.h"
#include "codecs/more/raw/raw_develop.h"
#include "codecs/more/raw/raw_stream_source.h"
#include "platform/pximage/channel_match.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr char kReader[] = "camera RAW";

// What one byte of a RAW file can become in the decoders' image (four 16-bit values per
// pixel, from packed or losslessly compressed samples).
constexpr Int64 kRawExpansion = 64;

TRawDevelopOptions OptionsOf(const TIOParamsVals& P) {
  TRawDevelopOptions o;
  o.HalfSize = P.RAW_HalfSize();
  o.Gamma = P.RAW_Gamma();
  o.Bright = P.RAW_Bright();
  o.RedScale = P.RAW_RedScale();
  o.BlueScale = P.RAW_BlueScale();
  o.UseAutoWB = P.RAW_UseAutoWB();
  o.UseCameraWB = P.RAW_UseCameraWB();
  o.FourColorRGB = P.RAW_FourColorRGB();
  return o;
}

void Decode(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& P, TProgressRec& R, Boolean Preview) {
  TPxBufferedReadStream buffered(Stream, 8192, PxGlobalSettings().UseRelativeStreams);
  // The file's own resolution stands; only a file without one takes the defaults.
  bool have_resolution = false;
  ReadRawFileExif(buffered, P, have_resolution);
  TRawStreamSource source(buffered);
  auto decoders = std::make_unique<TRawDecoders>();
  source.BeforeRead = [&decoders] { return decoders->AdviseSensorPages(); };
  if (decoders->open_datastream(&source) != LIBRAW_SUCCESS)
    return R.Fail("camera RAW: the file is no camera RAW file the decoders know");
  // With the camera's own preview to follow, the decode starts darker, leaving headroom that
  // the matching to the preview's levels takes up.
  const bool match_preview = P.RAW_AutoAdjustColors() && P.EXIF_Bitmap() && !P.EXIF_Bitmap()->IsEmpty();
  TRawDevelopOptions options = OptionsOf(P);
  if (match_preview) options.Bright = 0.5;
  int width = 0, height = 0;
  RawOutputSize(*decoders, options, width, height);
  P.SetRAW_Camera(RawCameraName(*decoders));
  if (!have_resolution) {
    P.SetDpiX(PxGlobalSettings().DefaultDPIX);
    P.SetDpiY(PxGlobalSettings().DefaultDPIY);
  }
  P.FreeColorMap();
  P.SetWidth(width);
  P.SetHeight(height);
  P.SetOriginalWidth(width);
  P.SetOriginalHeight(height);
  P.SetSamplesPerPixel(3);
  P.SetBitsPerSample(P.IsNativePixelFormat ? 16 : 8);
  if (Preview) return;
  const libraw_image_sizes_t& s = decoders->imgdata.sizes;
  const Int64 decoded = Int64(s.raw_width) * s.raw_height * 2 + Int64(s.width) * s.height * 8;
  if (!FitsDecodeBudget(decoded, buffered.Size(), kRawExpansion))
    return R.Fail(ExceedsFileReason(kReader, s.width, s.height));
  const bool wide = P.IsNativePixelFormat;
  // The container is made before the decoders start, at the size they identified: its pages
  // are made present on another core while the sensor data is decoded, instead of at the
  // first write of each. Should the developed size differ, the first row makes it again.
  Bitmap.Allocate(width, height, wide ? px48RGB : px24RGB);
  bool no_memory = false;
  const std::string error = DevelopRaw(
      *decoders, options, wide ? TRawRowLayout::kRgb16Host : TRawRowLayout::kBgr8,
      [&](int w, int h, int y) -> uint8_t* {
        if (y == 0 && !Bitmap.Allocate(w, h, wide ? px48RGB : px24RGB)) {
          no_memory = true;
          return nullptr;
        }
        return R.Aborted() ? nullptr : Bitmap.GetScanLine(y);
      },
      [&](int percent) {
        if (percent >= 0) R.Report(percent);
        return !R.Aborted();
      });
  if (!error.empty()) {
    Bitmap.FreeImage();
    if (no_memory) return R.Fail(NoMemoryReason(kReader, width, height));
    return R.Fail(std::string(kReader) + ": " + error);
  }
  // The developed size may differ from the identified one (pixel aspect, Fuji's layout).
  P.SetWidth(Bitmap.Width());
  P.SetHeight(Bitmap.Height());
  P.SetOriginalWidth(Bitmap.Width());
  P.SetOriginalHeight(Bitmap.Height());
  P.SetImageCount(1);
  if (match_preview) PxMatchChannelsTo(Bitmap, *P.EXIF_Bitmap());
  R.Report(100);
}

}  // namespace

void DecodeCameraRaw(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                     Boolean Preview) {
  const Int64 start = Stream.Position();
  if (IOParams.RAW_GetExifThumbnail()) {
    IOParams.fEXIF_Bitmap.reset();
    IOParams.SetRAW_GetExifThumbnail(false);
    DecodeCameraRaw(Stream, Bitmap, IOParams, Progress, true);
    IOParams.SetRAW_GetExifThumbnail(true);
    if (IOParams.EXIF_Bitmap() && !IOParams.EXIF_Bitmap()->IsEmpty()) {
      Bitmap.Assign(*IOParams.EXIF_Bitmap());
      return;
    }
    Stream.Seek(start, soBeginning);
  }
  try {
    Decode(Stream, Bitmap, IOParams, Progress, Preview);
  } catch (const std::bad_alloc&) {
    Bitmap.FreeImage();
    Progress.Fail(NoMemoryReason(kReader, IOParams.Width(), IOParams.Height()));
  }
}
