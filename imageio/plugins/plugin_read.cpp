// The registry's reader for plug-in formats.
#include <cstring>
#include <vector>

#include "codecs/more/raw/raw.h"
#include "codecs/photo/exif/exif_block.h"
#include "imageio/io/image_io.h"
#include "imageio/plugins/format_plugins.h"
#include "imageio/plugins/plugin_call.h"
#include "imageio/plugins/plugin_pixels.h"
#include "imagebase/registry/file_types.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/orientation.h"
#include "platform/pximage/row_parallel.h"

namespace {

// The plug-in whose reader also delivers the file's embedded preview when asked with "-e".
constexpr char kRawPluginName[] = "dcrawlib.so";

// The interface carries no reason: what the host knows is that the plug-in gave no image.
constexpr char kNoImageReason[] = "the plug-in delivered no image";

std::string NamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The host reads the EXIF data of a RAW file for plug-ins that ask (information 260).
void ReadRawMetadata(TStream& S, TIOParamsVals& P) {
  bool has_resolution = false;
  // A file without a TIFF structure has nothing more for the TIFF reader.
  if (ReadRawFileExif(S, P, has_resolution) < 0) return;
  auto tiff = std::make_unique<TPxImageIO>();
  tiff->ParamsFromStreamFormat(S, ftTIFF);
  P.IPTC_Info().Assign(&tiff->Params().IPTC_Info());
  if (!P.EXIF_HasEXIFData() && tiff->Params().EXIF_HasEXIFData()) CopyExifParams(tiff->Params(), P, true);
  S.Seek(0, soBeginning);
}

// What the plug-in answered after its read.
struct TPluginImage {
  Integer Width = 0, Height = 0, Code = 0;
  const Byte* Data = nullptr;
  bool HasSize = false;
  Integer Size = 0;
};

// The container in the format the rows are copied into: the plug-in's own, or 24-bit RGB
// through a temporary container when the caller wants no native formats.
bool CopyPixels(const TPluginImage& img, TPxBitmap& Bitmap, TIOParamsVals& P, TProgressRec& R) {
  const Int64 row = PluginRowBytes(img.Code, img.Width);
  if (row <= 0 || img.Height <= 0) {
    R.Fail("the plug-in reported an image of " + std::to_string(img.Width) + " x " + std::to_string(img.Height) +
           " pixels in pixel format " + std::to_string(img.Code));
    return false;
  }
  // Anything the plug-in states about its buffer must hold the whole image.
  if (img.HasSize && Int64(img.Size) < row * img.Height) {
    R.Fail("the plug-in's pixel data (" + std::to_string(img.Size) + " bytes) is smaller than its " +
           std::to_string(img.Width) + " x " + std::to_string(img.Height) + " image");
    return false;
  }
  const auto own = TPxPixelFormat(img.Code);
  const bool direct = P.IsNativePixelFormat || img.Code == 1 || img.Code == 5;
  TPxBitmap temporary;
  TPxBitmap& target = direct ? Bitmap : temporary;
  if (!target.Allocate(img.Width, img.Height, own)) {
    R.Fail(NoMemoryReason("plug-in", img.Width, img.Height));
    return false;
  }
  // Rows go by bands on the image layer's threads: a photo's rows are independent.
  PxForRowBands(img.Height, 0, [&](int first, int count) {
    for (Integer y = first; y < first + count; ++y)
      PluginRowToContainer(img.Data + size_t(y) * size_t(row), target.GetScanLine(y), img.Code, img.Width);
  });
  if (!direct) {
    temporary.SetPixelFormat(px24RGB);
    if (temporary.PixelFormat() != px24RGB) {
      R.Fail(NoMemoryReason("plug-in", img.Width, img.Height));
      return false;
    }
    Bitmap = std::move(temporary);
  }
  if (P.EXIF_HasEXIFData() && P.EnableAdjustOrientation()) {
    PxApplyExifOrientation(Bitmap, P.EXIF_Orientation());
    P.SetEXIF_Orientation(1);
  }
  return true;
}

// A whole encoded file from the plug-in: read by content detection, outside the plug-in's
// lock (detection asks every plug-in format, this one included). The image's description
// comes from the file; the format stays the plug-in's, the metadata read before stays unless
// the file brings its own, and the caller's options stay.
void DecodeEncoded(const std::vector<Byte>& data, TPxBitmap& Bitmap, TIOParamsVals& P, TProgressRec& R) {
  TPxMemStream stream(data.data(), Int64(data.size()));
  auto io = TPxImageIO::CreateFromBitmap(&Bitmap);
  io->LoadFromStream(stream);
  if (io->Aborting()) {
    const std::string why = io->LastFailureReason();
    R.Fail("the plug-in's encoded image cannot be read" + (why.empty() ? std::string() : ": " + why));
    return;
  }
  const TIOParamsVals& got = io->Params();
  P.SetWidth(got.Width());
  P.SetHeight(got.Height());
  P.SetOriginalWidth(got.OriginalWidth());
  P.SetOriginalHeight(got.OriginalHeight());
  P.SetBitsPerSample(got.BitsPerSample());
  P.SetSamplesPerPixel(got.SamplesPerPixel());
  P.fColorMap = got.fColorMap;
  if (!P.EXIF_HasEXIFData() && got.EXIF_HasEXIFData()) CopyExifParams(got, P, true);
  if (P.IPTC_Info().Count() == 0) P.IPTC_Info().Assign(&got.IPTC_Info());
}

void ReadThroughPlugin(TPxIOPlugin& plugin, TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& P,
                       TProgressRec& R, Boolean Preview) {
  TPxBufferedReadStream buffered(Stream, Preview ? 8192 : 1 << 20, PxGlobalSettings().UseRelativeStreams);
  TPXPCallContext context{&R, &buffered, &P};
  if (R.Aborting) R.Aborting->store(false);
  std::vector<Byte> encoded;
  {
    TPluginCall call(plugin, context);
    if (call.IntInfo(PXP_INFO_WANTSMETADATA, 0) != 0) ReadRawMetadata(buffered, P);
    plugin.PXP_ExecuteRead(call.Handle(), Preview ? 1 : 0);
    TPluginImage img;
    img.Width = call.IntInfo(PXP_INFO_WIDTH, 0);
    img.Height = call.IntInfo(PXP_INFO_HEIGHT, 0);
    img.Code = call.IntInfo(PXP_INFO_PIXELFORMAT, 0);
    img.Data = static_cast<const Byte*>(plugin.PXP_GetInfo(call.Handle(), PXP_INFO_DATA));
    img.HasSize = call.TryIntInfo(PXP_INFO_DATASIZE, img.Size);
    P.SetWidth(img.Width);
    P.SetHeight(img.Height);
    Integer original_width = 0;
    if (call.TryIntInfo(PXP_INFO_ORIGINALWIDTH, original_width)) {
      P.SetOriginalWidth(original_width);
      P.SetOriginalHeight(call.IntInfo(PXP_INFO_ORIGINALHEIGHT, img.Height));
    } else {
      P.SetOriginalWidth(img.Width);
      P.SetOriginalHeight(img.Height);
    }
    static const Integer kBits[9][2] = {{0, 0}, {1, 1}, {8, 1}, {8, 1}, {16, 1}, {8, 3}, {32, 1}, {8, 4}, {16, 3}};
    if (img.Code >= 1 && img.Code <= 8) {
      P.SetBitsPerSample(kBits[img.Code][0]);
      P.SetSamplesPerPixel(kBits[img.Code][1]);
    }
    P.FreeColorMap();
    if (Preview) {
      // Neither a size nor data: the plug-in found no image in the file, which a read of the
      // parameters says as a load does.
      if (!img.Data && (img.Width <= 0 || img.Height <= 0)) R.Fail(kNoImageReason);
      return;
    }
    if (!img.Data) return R.Fail(kNoImageReason);
    if (img.Code != PXP_PIXEL_ENCODED) {
      CopyPixels(img, Bitmap, P, R);
      return;
    }
    if (!img.HasSize || img.Size <= 0) return R.Fail("the plug-in delivered an encoded image without its size");
    encoded.assign(img.Data, img.Data + img.Size);
  }
  DecodeEncoded(encoded, Bitmap, P, R);
}

// The file's embedded thumbnail instead of a decode, where there is one: from the EXIF data,
// else (the RAW plug-in) the preview image the file carries. True when the read is done.
bool ReadThumbnail(TPxIOPlugin& plugin, TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& P, TProgressRec& R,
                   Int64 start) {
  P.fEXIF_Bitmap.reset();
  P.SetGetThumbnail(false);
  ReadThroughPlugin(plugin, Stream, Bitmap, P, R, true);
  P.SetGetThumbnail(true);
  // The metadata the host read stands whatever the plug-in found; the reads that follow tell
  // their own failures.
  if (R.Aborted()) {
    R.Aborting->store(false);
    if (R.Reason) R.Reason->Clear();
  }
  if (P.EXIF_Bitmap() && !P.EXIF_Bitmap()->IsEmpty()) {
    Bitmap.Assign(*P.EXIF_Bitmap());
    return true;
  }
  if (NamePart(plugin.DLLFileName) == kRawPluginName) {
    const std::string extra = P.RAW_ExtraParams();
    P.SetRAW_ExtraParams("-e");
    P.SetGetThumbnail(false);
    Stream.Seek(start, soBeginning);
    ReadThroughPlugin(plugin, Stream, Bitmap, P, R, false);
    P.SetGetThumbnail(true);
    P.SetRAW_ExtraParams(extra);
    if (!R.Aborted()) return true;
    // The full decode that follows gives its own reason.
    if (R.Reason) R.Reason->Clear();
  }
  Stream.Seek(start, soBeginning);
  return false;
}

}  // namespace

void PluginReadImage(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                     Boolean Preview) {
  TPxIOPlugin* plugin = FindPluginByType(IOParams.FileType());
  if (!plugin) return;
  const Int64 start = Stream.Position();
  if (IOParams.GetThumbnail() && ReadThumbnail(*plugin, Stream, Bitmap, IOParams, Progress, start)) return;
  ReadThroughPlugin(*plugin, Stream, Bitmap, IOParams, Progress, Preview);
}
