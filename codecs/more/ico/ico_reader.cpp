/*
 * Reads one image of an icon or cursor, or the bare image of a resource, into a bitmap, its
 * parameters and a mask. Files go through the directory, which places the stream at the chosen
 * image; resources have none, so their entry stays zero and the header supplies size and depth.
 * The first 40 bytes then decide between the PNG decoder and the bitmap path, which settles depth,
 * size and palette before DecodeIcoPixels reads the rows. The steps share one stream position, so
 * each must leave it where the next starts reading.
 */
#include <algorithm>
#include <cstring>

#include "codecs/more/bmp/bmp.h"
#include "codecs/more/bmp/bmp_format.h"
#include "codecs/common/decode_budget.h"
#include "codecs/more/ico/ico.h"
#include "codecs/more/ico/ico_format.h"
#include "codecs/more/ico/ico_pixels.h"
#include "codecs/photo/png/png.h"
#include "codecs/common/signature_probe.h"
#include "platform/core/exception.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr Byte kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Four-bit rows become 24-bit pixels and an 8-bit mask: about six times the file's bytes.
constexpr Int64 kExpansion = 16;
// Headers that disagree with their directory entry are believed only up to this size.
constexpr Integer kLargestTrustedHeaderSize = 2048;

enum class TIconKind { kIcon, kCursor };

// What the directory tells about the image to read.
struct TIcoChoice {
  TIcoEntry entry;
  Integer count = 0;
};

Integer DpiOrDefault(Integer ppm, Integer fallback) {
  const Integer dpi = BmpPpmToDpi(ppm);
  return dpi >= 1 ? dpi : fallback;
}

bool IsPng(const Byte* header) { return std::memcmp(header, kPngSignature, sizeof kPngSignature) == 0; }

class TIconReader {
 public:
  TIconReader(TIconKind kind, TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, bool preview,
              TProgressRec& progress, std::unique_ptr<TPxMask>& alpha, bool ignore_alpha)
      : kind_(kind), stream_(stream), reader_(stream), bitmap_(bitmap), params_(params), preview_(preview),
        progress_(progress), alpha_(alpha), ignore_alpha_(ignore_alpha), start_(reader_.Position()) {}

  void Read() {
    TIcoEntry entry;
    Integer count = 0;
    if (params_.IsResource()) {
      // A cursor resource starts with its two hot spot words, which must be consumed before the
      // 40-byte header is read.
      if (kind_ == TIconKind::kCursor) ReadResourceHotSpot();
    } else if (!ReadDirectory(entry, count)) {
      return;
    }
    // Zeroed so that a short read leaves no stray values in the signature test or the header
    // fields.
    Byte raw[kIcoInfoHeaderSize] = {};
    reader_.Bytes(raw, sizeof raw);
    if (IsPng(raw)) {
      ReadPng(count);
      return;
    }
    ReadBitmapImage(entry, ParseIcoInfoHeader(raw));
  }

 private:
  bool IsIcon() const { return kind_ == TIconKind::kIcon; }

  void ReadResourceHotSpot() {
    Word x = 0, y = 0;
    reader_.U16LE(x);
    reader_.U16LE(y);
    params_.SetCUR_XHotSpot(x);
    params_.SetCUR_YHotSpot(y);
  }

  // Positions the stream at the chosen image. False when there is nothing (more) to do:
  // the file was read as a bitmap, or the index is out of range or the entry damaged (both
  // failures).
  bool ReadDirectory(TIcoEntry& entry, Integer& count) {
    const TIcoHead head = ReadIcoHead(reader_);
    if (IsIcon() && head.reserved == kBmpMagic) {
      // Icon files that are plain bitmaps exist; they are read whole as one.
      reader_.Seek(start_);
      const Int64 block = std::min<Int64>(reader_.Size() - start_, INT32_MAX);
      DecodeBmp(stream_, bitmap_, params_, progress_, alpha_,
                {.BlockDim = Integer(block), .Preview = preview_, .IgnoreAlpha = ignore_alpha_});
      return false;
    }
    const Integer index = params_.ImageIndex();
    count = head.count;
    if (index < 0 || index >= count) {
      if (count == 0) progress_.Fail("ICO: the file holds no image");
      else progress_.Fail(Format("ICO: the file holds %d image(s); there is no image of index %d", int(count), int(index)));
      return false;
    }
    params_.SetImageCount(count);
    if (IsIcon()) ListSizes(count);
    // ListSizes has moved the stream, hence the absolute seek; entry 2 lies 6 + 2 * 16 = 38 bytes
    // after start_.
    reader_.Seek(start_ + kIcoHeadSize + Int64(index) * kIcoEntrySize);
    entry = ReadIcoEntry(reader_);
    if (!IsIcon()) {
      params_.SetCUR_XHotSpot(entry.planes);
      params_.SetCUR_YHotSpot(entry.bits);
    }
    // The header and at least one byte more must fit: with start_ 0 and a 100-byte file, offset 59
    // passes and 60 fails.
    if (start_ + Int64(entry.offset) + kIcoInfoHeaderSize >= reader_.Size()) {
      progress_.Fail(Format("ICO: image %d lies outside the file", int(index)));
      return false;
    }
    reader_.Seek(start_ + entry.offset);
    return true;
  }

  void ListSizes(Integer count) {
    params_.ICO_Sizes.fill(TIOICOSize{});
    reader_.Seek(start_ + kIcoHeadSize);
    // Only as many entries as ICO_Sizes has room for are listed; ICO_BitCount is indexed alike and
    // must be at least as long.
    for (Integer i = 0; i < std::min<Integer>(count, Integer(params_.ICO_Sizes.size())); ++i) {
      const TIcoEntry e = ReadIcoEntry(reader_);
      params_.ICO_Sizes[size_t(i)] = TIOICOSize{e.width ? e.width : 256, e.height ? e.height : 256};
      // The depth falls back from the entry's bits to its colour count, then to 24: bits 0 with 16
      // colours gives 4.
      params_.ICO_BitCount[size_t(i)] = e.bits ? e.bits : e.colors ? IcoDepthOfColorCount(e.colors) : 24;
    }
  }

  void ReadPng(Integer count) {
    // Read has already taken 40 bytes, and the PNG decoder needs the signature too.
    reader_.Seek(reader_.Position() - kIcoInfoHeaderSize);
    // The PNG carries its transparency in the container's own alpha channel.
    alpha_.reset();
    DecodePng(stream_, bitmap_, params_, progress_, preview_);
    // Set after decoding, so that the directory's count stands whatever the PNG decoder stores
    // there.
    if (!params_.IsResource()) params_.SetImageCount(count);
  }

  void ReadBitmapImage(TIcoEntry entry, const TIcoInfoHeader& header) {
    if (params_.IsResource()) {
      params_.SetImageIndex(0);
      if (IsIcon()) params_.ICO_Sizes[0] = TIOICOSize{header.width, header.height / 2};
    }
    const TPxGlobalSettings& settings = PxGlobalSettings();
    params_.SetDpiX(DpiOrDefault(header.ppm_x, settings.DefaultDPIX));
    params_.SetDpiY(DpiOrDefault(header.ppm_y, settings.DefaultDPIY));

    // Cursors count 256 colours as 255.
    const int entry_colors = (!IsIcon() && entry.colors == 255) ? 256 : entry.colors;
    int bits = header.bits;
    // A cursor entry holds the hot spot in bits, so only icons may take the depth from it.
    if (bits == 0 && IsIcon()) bits = entry.bits;
    if (bits == 0 && entry_colors != 0) bits = IcoDepthOfColorCount(entry_colors);
    if (bits == 0) {
      progress_.Fail("ICO: the image gives no colour depth");
      return;
    }
    if (IsIcon()) {
      params_.fBitsPerSample = bits <= 8 ? bits : 8;
      params_.fSamplesPerPixel = bits <= 8 ? 1 : bits == 32 ? 4 : 3;
    } else {
      params_.fBitsPerSample = bits;
      params_.fSamplesPerPixel = 1;
    }

    Int64 width = 0, height = 0;
    SizeOf(entry, header, width, height);
    // A negative or zero size, from the header or the entry, is damage.
    if (width <= 0 || height <= 0) {
      progress_.Fail(Format("ICO: the dimensions (%lld x %lld) are impossible", (long long)width, (long long)height));
      return;
    }

    params_.FreeColorMap();
    // Icons size the palette by depth, 16 entries at 4 bits; cursors prefer the directory's count.
    // One entry too few would start the pixel rows 4 bytes early, which is why 255 was raised to
    // 256 above.
    const Int64 colors = IsIcon() ? (bits <= 8 ? Int64(1) << bits : 0)
                                  : (entry_colors != 0 ? entry_colors : bits <= 8 ? Int64(1) << bits : 0);
    if (colors > 0 && colors <= 256) ReadPalette(size_t(colors));
    params_.fWidth = Integer(width);
    params_.fHeight = Integer(height);
    params_.fOriginalWidth = Integer(width);
    params_.fOriginalHeight = Integer(height);
    // A preview stops here, with size, resolution, depth and palette known but no pixels
    // allocated.
    if (preview_) return;

    TIcoPixelSpec spec;
    spec.width = int(width);
    spec.height = int(height);
    spec.bits = bits;
    spec.pf = PixelFormatOf(bits);
    spec.palette = params_.fColorMap;
    spec.background = IsIcon() ? params_.ICO_Background() : params_.CUR_Background();
    const Int64 mask_bytes = ignore_alpha_ ? 0 : width * height;
    const Int64 image_bytes = PixelFormatRowLen(spec.pf, width) * height + mask_bytes;
    // Checked before allocating, so that a small file claiming huge sides is refused without
    // taking the memory.
    if (!FitsDecodeBudget(image_bytes, reader_.Remaining(), kExpansion)) {
      progress_.Fail(ExceedsFileReason("ICO", width, height));
      return;
    }
    if (!bitmap_.Allocate(spec.width, spec.height, spec.pf)) {
      progress_.Fail(NoMemoryReason("ICO", width, height));
      return;
    }
    if (spec.pf == px8p) {
      for (int i = 0; i < 256; ++i)
        bitmap_.SetPalette(i, size_t(i) < spec.palette.size() ? spec.palette[size_t(i)] : TRGB{});
      bitmap_.SetPaletteUsed(1 << bits);
    }
    if (!ignore_alpha_) {
      if (!alpha_) alpha_ = std::make_unique<TPxMask>();
      alpha_->AllocateBits(spec.width, spec.height, 255);
    }
    DecodeIcoPixels(stream_, bitmap_, spec, ignore_alpha_ ? nullptr : alpha_.get());
    // Icons hand back no mask when nothing is transparent; cursors always hand theirs.
    if (!ignore_alpha_ && IsIcon() && alpha_->Full()) alpha_.reset();
  }

  // Chooses the size by source: resources use the header, cursors the entry, and icons the entry
  // unless it is 0 or clashes with a plausible header. The header's height covers colour and AND
  // rows, so 64 means 32.
  void SizeOf(const TIcoEntry& entry, const TIcoInfoHeader& header, Int64& width, Int64& height) const {
    const Int64 header_width = header.width;
    const Int64 header_height = header.height / 2;
    if (params_.IsResource()) {
      width = header_width;
      height = header_height;
      return;
    }
    if (!IsIcon()) {
      width = entry.width ? entry.width : 256;
      height = entry.height ? entry.height : 256;
      return;
    }
    width = entry.width ? entry.width : header_width;
    height = entry.height ? entry.height : header_height;
    // An entry of 32 x 32 with a header of 48 x 96 gives 48 x 48, while a header width of 4096
    // leaves 32 x 32. A negative header width can pass this test too and is then refused by the
    // caller's size check.
    if (entry.width != 0 && header.width != 0 && entry.width != header.width &&
        header.width < kLargestTrustedHeaderSize && header.height < kLargestTrustedHeaderSize) {
      width = header_width;
      height = header_height;
    }
  }

  // Only icons can keep palette indices, and only when the native format is asked for; depths
  // outside the list then throw. Otherwise a depth such as 16 gets a 24-bit bitmap into which
  // DecodeIcoPixels decodes nothing.
  TPxPixelFormat PixelFormatOf(int bits) const {
    if (bits == 1) return px1g;
    if (!IsIcon() || !params_.IsNativePixelFormat) return px24RGB;
    if (bits == 4 || bits == 8) return px8p;
    if (bits == 24 || bits == 32) return px24RGB;
    throw EInvalidGraphic("Unsupported pixel format");
  }

  // Consumes 4 bytes per entry, the fourth ignored, and so leaves the stream at the first colour
  // row; entries missing from a short file become black.
  void ReadPalette(size_t colors) {
    std::vector<Byte> raw(colors * 4, 0);
    reader_.Bytes(raw.data(), Int64(raw.size()));
    params_.fColorMap.resize(colors);
    for (size_t i = 0; i < colors; ++i) params_.fColorMap[i] = TRGB{raw[4 * i], raw[4 * i + 1], raw[4 * i + 2]};
  }

  const TIconKind kind_;
  TStream& stream_;
  TStreamReader reader_;
  TPxBitmap& bitmap_;
  TIOParamsVals& params_;
  const bool preview_;
  TProgressRec& progress_;
  std::unique_ptr<TPxMask>& alpha_;
  const bool ignore_alpha_;
  // Position at construction; directory offsets count from here, so an icon may sit inside a
  // larger stream.
  const Int64 start_;
};

}  // namespace

Integer CountIcoFrames(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte head[kIcoHeadSize];
  // The count word is returned without checking the reserved or type words; 0 when the 6-byte head
  // cannot be read.
  return probe.ReadAt(0, head, sizeof head) ? PeekLE16(head + 4) : 0;
}

void DecodeIco(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, Boolean Preview,
               TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha) {
  TIconReader(TIconKind::kIcon, Stream, Bitmap, IOParams, Preview, Progress, AlphaMask, IgnoreAlpha).Read();
}

void DecodeCur(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, Boolean Preview,
               TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha) {
  TIconReader(TIconKind::kCursor, Stream, Bitmap, IOParams, Preview, Progress, AlphaMask, IgnoreAlpha).Read();
}
