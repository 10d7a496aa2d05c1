/*
 * Encodes a picture as JPEG and appends it, with a small directory describing it, to an EXIF
 * block. The JPEG comes from the TIFF writer: ThumbnailJpeg has it write a one-page file in
 * memory, then cuts the datastream out by that page's start and length tags. AppendExifThumbnail
 * stores the bytes first, because the directory must state their offset, and writes the directory
 * last.
 */
#include "codecs/photo/exif/exif_thumbnail.h"

#include "codecs/photo/tiff/tiff.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tiff_directory.h"
#include "imagebase/params/params.h"

namespace {

constexpr Word kCompression = 259, kXResolution = 282, kYResolution = 283, kResolutionUnit = 296;
constexpr Word kPictureStart = 513, kPictureLength = 514;
constexpr Word kOldJpeg = 6, kPerInch = 2;
constexpr Cardinal kDefaultResolution = 72;

// The picture as the TIFF writer stores an old-style JPEG page: a whole JPEG datastream.
std::vector<Byte> ThumbnailJpeg(const TPxBitmap& Picture) {
  TMemoryStream stream;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  TIOParamsVals page;
  page.SetTIFF_Compression(ioTIFF_OLDJPEG);
  EncodeTiff(stream, false, const_cast<TPxBitmap*>(&Picture), page, progress);
  TExifBlockBytes made;
  if (aborting || !made.Open(stream.Release())) return {};
  const auto d = made.ReadDirectory(made.FirstDirectory());
  const TExifEntry* start = d ? d->Find(kPictureStart) : nullptr;
  const TExifEntry* length = d ? d->Find(kPictureLength) : nullptr;
  if (!start || !length) return {};
  const Int64 from = made.FieldNumber(*start), size = made.FieldNumber(*length);
  // Both numbers come from 32-bit fields and are added in 64 bits, so the sum cannot wrap before
  // it is compared with the file's size.
  if (from + size > Int64(made.Bytes().size())) return {};
  return {made.Bytes().begin() + from, made.Bytes().begin() + from + size};
}

// Short and Rational build little-endian bytes whatever the block's order; FromLittleEndian must
// turn them before they are stored.
TExifValue Short(Word v) {
  TExifValue value{ttShort, 1, std::vector<Byte>(2)};
  tiff_bytes::Put16(value.Bytes.data(), v, true);
  return value;
}

// The denominator is fixed at 1, so 72 becomes 72/1, the bytes 48 00 00 00 01 00 00 00.
TExifValue Rational(Cardinal numerator) {
  TExifValue value{ttRational, 1, std::vector<Byte>(8)};
  tiff_bytes::Put32(value.Bytes.data(), numerator, true);
  tiff_bytes::Put32(value.Bytes.data() + 4, 1, true);
  return value;
}

}  // namespace

Cardinal AppendExifThumbnail(TExifBlockBytes& Block, const TPxBitmap& Picture, const TExifBlockBytes* Source,
                             const std::optional<TExifDirectory>& OldPage) {
  const std::vector<Byte> jpeg = ThumbnailJpeg(Picture);
  // Nothing has been appended yet, so a picture that cannot be encoded leaves Block as it was.
  if (jpeg.empty()) return 0;
  const Cardinal at = Block.Append(jpeg.data(), jpeg.size());
  TExifDirectory page;
  // Entries go in by ascending tag, 259, 282, 283, 296, 513, 514, the order TIFF asks of a
  // directory.
  page.Entries.push_back(Block.Store(kCompression, Block.FromLittleEndian(Short(kOldJpeg))));
  for (const auto& [tag, otherwise] : {std::pair{kXResolution, Rational(kDefaultResolution)},
                                       std::pair{kYResolution, Rational(kDefaultResolution)},
                                       std::pair{kResolutionUnit, Short(kPerInch)}}) {
    const TExifEntry* old = Source && OldPage ? OldPage->Find(tag) : nullptr;
    // Each tag falls back on its own: an old page with only a readable XResolution keeps that one,
    // and the other two take the defaults.
    const std::optional<TExifValue> kept = old ? Source->Value(*old) : std::nullopt;
    // The old page's values are in the source's byte order, which the block keeps.
    page.Entries.push_back(Block.Store(tag, kept ? *kept : Block.FromLittleEndian(otherwise)));
  }
  page.Entries.push_back(Block.Long(kPictureStart, at));
  page.Entries.push_back(Block.Long(kPictureLength, Cardinal(jpeg.size())));
  return Block.WriteDirectory(page, 0);
}
