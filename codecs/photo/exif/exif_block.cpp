#include "codecs/photo/exif/exif_block.h"

#include <cstring>

#include "codecs/photo/tiff/tiff.h"
#include "imageio/params/params.h"
#include "platform/pximage/orientation.h"

namespace {

const Byte kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

bool IsExifBlock(const void* data, Integer length) {
  if (!data || length < 5) return false;
  return std::memcmp(data, "Exif", 5) == 0;
}

std::vector<Byte> EncodeExifBlock(TIOParamsVals& IOParams, bool WithHeader) {
  TMemoryStream stream;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  EncodeTiff(stream, false, nullptr, IOParams, progress);
  const TPxBitmap* thumbnail = IOParams.EXIF_Bitmap();
  if (thumbnail && !thumbnail->IsEmpty()) {
    stream.SetPosition(0);
    TIOParamsVals page;
    page.SetImageIndex(1);
    page.SetTIFF_Compression(ioTIFF_OLDJPEG);
    EncodeTiff(stream, true, const_cast<TPxBitmap*>(thumbnail), page, progress);
  }
  if (aborting) return {};
  std::vector<Byte> block;
  if (WithHeader) block.assign(kHeader, kHeader + 6);
  block.insert(block.end(), stream.Memory(), stream.Memory() + stream.Size());
  // A JPEG segment holds at most this much; a larger block would corrupt the file.
  if (WithHeader && Integer(block.size()) > kMaxJpegExifBlock) return {};
  return block;
}

bool DecodeExifBlock(const void* Data, Integer Length, TIOParamsVals& IOParams) {
  if (!IsExifBlock(Data, Length)) return false;
  TMemoryStream stream;
  if (Length > 6) stream.WriteBuffer(static_cast<const Byte*>(Data) + 6, Length - 6);
  stream.SetPosition(0);
  TIOParamsVals temp(IOParams.PxImageIO());
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;

  if (!IOParams.fEXIF_Bitmap) IOParams.fEXIF_Bitmap = std::make_unique<TPxBitmap>();
  TPxBitmap& thumbnail = *IOParams.fEXIF_Bitmap;
  thumbnail.FreeImage();

  Integer pages = 0;
  std::unique_ptr<TPxMask> mask;
  DecodeTiff(&thumbnail, stream, pages, &temp, progress, mask, {.Preview = true, .RelativeOffsets = true, .IgnoreAlpha = true, .ExifOffsetsFromBase = true});
  CopyExifParams(temp, IOParams, false);
  IOParams.fEXIF_HasEXIFData = true;

  temp.SetImageIndex(1);
  stream.SetPosition(0);
  aborting = false;
  DecodeTiff(&thumbnail, stream, pages, &temp, progress, mask, {.RelativeOffsets = true, .IgnoreAlpha = true, .IsThumbnail = true});
  if (aborting) thumbnail.FreeImage();
  PxApplyExifOrientation(thumbnail, IOParams.TIFF_Orientation());
  return true;
}
