#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_patch.h"
#include "codecs/photo/exif/exif_repack.h"
#include "codecs/photo/exif/exif_thumbnail.h"

#include <cstdint>
#include <cstring>

#include "codecs/photo/tiff/tiff.h"
#include "imagebase/params/params.h"
#include "platform/pximage/orientation.h"

namespace {

const Byte kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// A new block of the fields, with Thumbnail as its second page when there is one.
std::vector<Byte> NewExifBlock(TIOParamsVals& IOParams, const TPxBitmap* Thumbnail) {
  TMemoryStream stream;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  EncodeTiff(stream, false, nullptr, IOParams, progress);
  if (aborting) return {};
  TExifBlockBytes block;
  block.Open(stream.Release());
  const auto main = block.ReadDirectory(block.FirstDirectory());
  if (Thumbnail && !Thumbnail->IsEmpty() && main)
    if (const Cardinal page = AppendExifThumbnail(block, *Thumbnail)) block.WriteDirectory(*main, page);
  return block.Release();
}

// The block the fields were read with brought up to date, else a new one.
std::vector<Byte> CurrentExifBlock(TIOParamsVals& IOParams, const TPxBitmap* Thumbnail) {
  std::vector<Byte> tiff = PatchExifBlock(IOParams, Thumbnail);
  return tiff.empty() ? NewExifBlock(IOParams, Thumbnail) : tiff;
}

}  // namespace

bool IsExifBlock(const void* data, Integer length) {
  if (!data || length < 5) return false;
  return std::memcmp(data, "Exif", 5) == 0;
}

std::vector<Byte> EncodeNewExifBlock(TIOParamsVals& IOParams) {
  return NewExifBlock(IOParams, IOParams.EXIF_Bitmap());
}

std::vector<Byte> EncodeExifDirectories(TIOParamsVals& IOParams, bool FromFields) {
  return FromFields ? NewExifBlock(IOParams, nullptr) : CurrentExifBlock(IOParams, nullptr);
}

std::vector<Byte> EncodeExifBlock(TIOParamsVals& IOParams, bool WithHeader) {
  const size_t room = WithHeader ? size_t(kMaxJpegExifBlock) - 6 : SIZE_MAX;
  const TPxBitmap* thumbnail = IOParams.EXIF_Bitmap();
  std::vector<Byte> tiff = CurrentExifBlock(IOParams, thumbnail);
  // A block that outgrew its segment still has to be written: the one it replaces states
  // what the picture was, its orientation among it. What goes first is what matters
  // least: the thumbnail, which any reader can make again from the picture; then what
  // only a new layout of the block frees room from (the maker note, then the largest
  // values).
  if (tiff.size() > room && thumbnail && !thumbnail->IsEmpty()) tiff = CurrentExifBlock(IOParams, nullptr);
  if (tiff.size() > room) tiff = RepackExifBlock(tiff, room);
  if (tiff.empty() || tiff.size() > room) return {};
  std::vector<Byte> block;
  if (WithHeader) block.assign(kHeader, kHeader + 6);
  block.insert(block.end(), tiff.begin(), tiff.end());
  return block;
}

void DecodeExifFields(const Byte* Tiff, size_t Size, TIOParamsVals& IOParams) {
  TPxMemStream stream(Tiff, Int64(Size));
  TIOParamsVals temp(IOParams.PxImageIO());
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  Integer pages = 0;
  std::unique_ptr<TPxMask> mask;
  DecodeTiff(nullptr, stream, pages, &temp, progress, mask, {.Preview = true, .RelativeOffsets = true, .IgnoreAlpha = true, .ExifOffsetsFromBase = true});
  CopyExifParams(temp, IOParams, false);
  IOParams.fEXIF_HasEXIFData = true;
}

bool DecodeExifBlock(const void* Data, Integer Length, TIOParamsVals& IOParams) {
  if (!IsExifBlock(Data, Length)) return false;
  const Byte* tiff = static_cast<const Byte*>(Data) + 6;
  const size_t size = Length > 6 ? size_t(Length - 6) : 0;

  if (!IOParams.fEXIF_Bitmap) IOParams.fEXIF_Bitmap = std::make_unique<TPxBitmap>();
  TPxBitmap& thumbnail = *IOParams.fEXIF_Bitmap;
  thumbnail.FreeImage();

  DecodeExifFields(tiff, size, IOParams);
  IOParams.fEXIF_SourceBlock.assign(tiff, tiff + size);

  TMemoryStream stream;
  stream.WriteBuffer(tiff, Int64(size));
  stream.SetPosition(0);
  TIOParamsVals temp(IOParams.PxImageIO());
  temp.SetImageIndex(1);
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  Integer pages = 0;
  std::unique_ptr<TPxMask> mask;
  DecodeTiff(&thumbnail, stream, pages, &temp, progress, mask, {.RelativeOffsets = true, .IgnoreAlpha = true, .IsThumbnail = true});
  if (aborting) thumbnail.FreeImage();
  PxApplyExifOrientation(thumbnail, IOParams.TIFF_Orientation());
  return true;
}
