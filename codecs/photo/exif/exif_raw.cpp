/*
 * Locates a TIFF structure inside a raw camera stream and loads its EXIF parameters and a small
 * picture. FindTiffHeaderInRaw answers an offset counted from the stream's current position, while
 * both loaders expect the stream to stand at the structure's first byte. The raw loader decodes
 * three times, once for the parameters and then pages 0 and 1 for the picture; the TIFF loader
 * makes a single parameter pass. All three functions put the stream position back on leaving.
 */
#include <algorithm>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/tiff/tiff.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/params/params.h"

namespace {

constexpr Int64 kSearchLength = 131072;

// Puts the stream back where it was, however the caller leaves.
class TPositionKeeper {
 public:
  explicit TPositionKeeper(TStream& s) : s_(s), pos_(s.Position()) {}
  ~TPositionKeeper() { s_.Seek(pos_, soBeginning); }
  Int64 Position() const { return pos_; }

 private:
  TStream& s_;
  Int64 pos_;
};

bool AllBlack(const TPxBitmap& b) {
  // Only the bytes that hold pixels are looked at, rounded up: 10 pixels of 1 bit make (10 + 7) /
  // 8 = 2 bytes. Padding bytes after them do not count.
  const size_t bytes = size_t((Int64(b.Width()) * b.BitCount() + 7) / 8);
  for (int y = 0; y < b.Height(); ++y) {
    const Byte* row = b.GetScanLine(y);
    if (std::any_of(row, row + bytes, [](Byte v) { return v != 0; })) return false;
  }
  return true;
}

bool Usable(const TPxBitmap& a, const TPxBitmap& b) {
  return a.Width() > 0 && (a.Width() < b.Width() || b.IsEmpty()) && !AllBlack(a);
}

}  // namespace

Int64 FindTiffHeaderInRaw(TStream& Stream) {
  TPositionKeeper keep(Stream);
  const Int64 size = Stream.Size();
  // At or past the stream's end the clamp gives 0, so the buffer is empty and no read is made.
  std::vector<Byte> data(size_t(std::clamp<Int64>(size - keep.Position(), 0, kSearchLength)));
  const Int64 got = data.empty() ? 0 : Stream.Read(data.data(), Int64(data.size()));
  for (Int64 i = 0; i + 8 <= got; ++i) {
    const Byte* p = &data[size_t(i)];
    bool intel;
    if (p[0] == 'I' && p[1] == 'I') intel = true;
    else if (p[0] == 'M' && p[1] == 'M') intel = false;
    else continue;
    const Word magic = tiff_bytes::Get16(p + 2, intel);
    const Cardinal first = tiff_bytes::Get32(p + 4, intel);
    // Two equal letters turn up by chance in other data, so the magic and a directory offset
    // inside the stream must agree as well: II 2A 00 08 00 00 00 gives 42 and 8.
    if (Int64(first) < size && (magic == 42 || magic == 0x4F52 || magic == 0x5352)) return i;
  }
  return -1;
}

bool LoadExifFromRawStream(TStream& Stream, TIOParamsVals& IOParams) {
  TPositionKeeper keep(Stream);
  // The decoder fills temp, so the page index set below stays out of the caller's parameters.
  TIOParamsVals temp(IOParams.PxImageIO());
  TPxBitmap a, b;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TPxMask> mask;
  Integer pages = 0;

  if (!IOParams.fEXIF_Bitmap) IOParams.fEXIF_Bitmap = std::make_unique<TPxBitmap>();
  IOParams.fEXIF_Bitmap->FreeImage();

  DecodeTiff(&a, Stream, pages, &temp, progress, mask, {.Preview = true, .RelativeOffsets = true, .IgnoreAlpha = true, .ExifOffsetsFromBase = true});
  CopyExifParams(temp, IOParams, false);
  IOParams.fEXIF_HasEXIFData = true;

  for (Integer page = 0; page < 2; ++page) {
    TPxBitmap& target = page == 0 ? a : b;
    Stream.Seek(keep.Position(), soBeginning);
    temp.SetImageIndex(page);
    // A failure on page 0 leaves the flag set, and page 1 would then be thrown away with it.
    aborting = false;
    DecodeTiff(&target, Stream, pages, &temp, progress, mask, {.RelativeOffsets = true, .IgnoreAlpha = true, .IsThumbnail = true});
    if (aborting) target.FreeImage();
  }
  // The narrower picture wins: of widths 160 and 1600 the 160 one is taken, unless it is all
  // black.
  if (Usable(a, b)) IOParams.fEXIF_Bitmap->Assign(a);
  else if (Usable(b, a)) IOParams.fEXIF_Bitmap->Assign(b);
  return true;
}

bool LoadExifFromTiffStream(TStream& Stream, TIOParamsVals& IOParams) {
  TPositionKeeper keep(Stream);
  if (!IOParams.fEXIF_Bitmap) IOParams.fEXIF_Bitmap = std::make_unique<TPxBitmap>();
  IOParams.fEXIF_Bitmap->FreeImage();
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TPxMask> mask;
  Integer pages = 0;
  // The EXIF directory's offsets count from the TIFF's start like all the others: the
  // structure need not start at position 0 of the stream. Its EXIF is kept whole, as a TIFF
  // file's page keeps it, so that every tag travels and not only those with a field.
  DecodeTiff(nullptr, Stream, pages, &IOParams, progress, mask,
             {.Preview = true, .RelativeOffsets = true, .IgnoreAlpha = true, .ExifOffsetsFromBase = true,
              .KeepExifBlock = true});
  return true;
}
