// The built-in camera RAW reader: the file's EXIF data (its TIFF structure, or a CRW heap),
// then the RAW decoders on the file, in child processes, developed through the tone table.
#include <cstring>
#include <memory>
#include <new>

#include "codecs/common/isolated_source.h"
#include "codecs/more/raw/raw.h"
#include "codecs/more/raw/raw_isolated.h"
#include "platform/pximage/channel_match.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/row_parallel.h"

namespace {

constexpr char kReader[] = "camera RAW";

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

// A decoders' end that is no success, as the reader's failure; a cancel leaves the abort flag
// the user set and no reason.
void Failed(TProgressRec& R, const TRawEnd& end) {
  if (!end.Cancelled) R.Fail(std::string(kReader) + ": " + end.Why);
}

void Decode(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& P, TProgressRec& R, Boolean Preview) {
  const bool relative = PxGlobalSettings().UseRelativeStreams;
  const Int64 base = relative ? Stream.Position() : 0;
  // The file's own resolution stands; only a file without one takes the defaults.
  bool have_resolution = false;
  {
    TPxBufferedReadStream buffered(Stream, 8192, relative);
    ReadRawFileExif(buffered, P, have_resolution);
  }
  const Int64 file_bytes = Stream.Size() - base;
  TIsolatedSource source(Stream, base, file_bytes);
  TRawWatch watch;
  watch.Cancelled = [&R] { return R.Aborted(); };
  // With the camera's own preview to follow, the decode starts darker, leaving headroom that
  // the matching to the preview's levels takes up.
  const bool match_preview = P.RAW_AutoAdjustColors() && P.EXIF_Bitmap() && !P.EXIF_Bitmap()->IsEmpty();
  TRawDevelopOptions options = OptionsOf(P);
  if (match_preview) options.Bright = 0.5;
  TRawIdentity identity;
  const TRawEnd identified = IdentifyRawIsolated(source, options, identity, watch);
  if (!identified.Ok) return Failed(R, identified);
  const int width = identity.Width, height = identity.Height;
  P.SetRAW_Camera(identity.Camera);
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
  if (!RawIdentityFitsFile(identity, file_bytes))
    return R.Fail(ExceedsFileReason(kReader, identity.SensorWidth, identity.SensorHeight));
  const bool wide = P.IsNativePixelFormat;
  const TPxPixelFormat format = wide ? px48RGB : px24RGB;
  // The container is made before the decoders start, at the size they identified: its pages
  // are made present on another core while the sensor data is decoded.
  if (!Bitmap.Allocate(width, height, format)) return R.Fail(NoMemoryReason(kReader, width, height));
  watch.Progress = [&R](int percent) { R.Report(percent); };
  TRawDevelopedImage image;
  const TRawEnd developed = DevelopRawIsolated(source, options, wide ? TRawRowLayout::kRgb16Host : TRawRowLayout::kBgr8,
                                               width, height, image, watch,
                                               RawDecodeTimeLimit(Int64(identity.SensorWidth) * identity.SensorHeight));
  if (!developed.Ok) {
    Bitmap.FreeImage();
    if (developed.NoMemory) return R.Fail(NoMemoryReason(kReader, width, height));
    return Failed(R, developed);
  }
  // The developed size may differ from the identified one (pixel aspect, Fuji's layout).
  if ((Bitmap.Width() != image.Width || Bitmap.Height() != image.Height) &&
      !Bitmap.Allocate(image.Width, image.Height, format))
    return R.Fail(NoMemoryReason(kReader, image.Width, image.Height));
  PxForRowBands(image.Height, 0, [&](int first, int count) {
    for (int y = first; y < first + count; ++y) std::memcpy(Bitmap.GetScanLine(y), image.Row(y), image.RowBytes);
  });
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
