/*
 * Decodes a bitmap in two stages: the headers fill the caller's parameters, then, unless only a
 * preview is wanted, the pixels fill the container. DecodeBmp checks the dimensions and the memory
 * they need before it allocates, and DecodePixels picks a path by bit depth. Uncompressed rows go
 * through TBmpRowReader, which handles row order, progress and missing data, while run-length data
 * is loaded as one block and unpacked from memory. The palette travels in the parameters, so it
 * must be stored there before the pixels are decoded.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "codecs/more/bmp/bmp.h"
#include "codecs/more/bmp/bmp_bitfields.h"
#include "codecs/more/bmp/bmp_format.h"
#include "codecs/more/bmp/bmp_header.h"
#include "codecs/more/bmp/bmp_rle.h"
#include "codecs/common/signature_probe.h"
#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"
#include "platform/pximage/bilevel.h"
#include "platform/pximage/global_settings.h"

namespace {

// Uncompressed rows expand at most 12 times (2-bit indices to 24-bit colour); run-length
// codes describe up to 255 pixels in two bytes, and more with deltas.
constexpr Int64 kRowsExpansion = 16;
// A run of 255 pixels in 24-bit colour is 765 bytes from two, about 383 per byte; the rest is
// margin for deltas.
constexpr Int64 kRleExpansion = 2048;

TIOBMPVersion VersionOfHeaderSize(Cardinal size) {
  switch (size) {
    case kBmpCoreHeaderSize: return ioBMP_BMOS2V1;
    case kBmpInfoHeaderSize: return ioBMP_BM3;
    case kBmpOs2V2HeaderSize: return ioBMP_BMOS2V2;
    default: return ioBMP_BM;
  }
}

// 2835 pixels per metre give 72 dpi. Zero, negative or tiny values (19 rounds to 0) take the
// fallback.
Integer DpiOrDefault(Integer ppm, Integer fallback) {
  const Integer dpi = BmpPpmToDpi(ppm);
  return dpi > 0 ? dpi : fallback;
}

struct TSampleLayout {
  Integer bits_per_sample = 0;
  Integer samples = 0;
};

// An unlisted depth gives zero samples, which tells DecodeBmp to leave the sample fields of the
// parameters alone.
TSampleLayout LayoutOfDepth(Word bits) {
  switch (bits) {
    case 1: return {1, 1};
    case 4: return {4, 1};
    case 8: return {8, 1};
    case 16: return {5, 3};
    case 24: return {8, 3};
    case 32: return {8, 4};
    default: return {};
  }
}

// Everything the row decoders share.
class TBmpRowReader {
 public:
  // At 24 bits and width 3 a row has 9 pixel bytes but is stored as 12. The reader keeps
  // references, so the headers, bitmap and progress record must outlive it.
  TBmpRowReader(TStream& stream, TPxBitmap& bitmap, const TBmpHeaders& h, TProgressRec& progress)
      : stream_(stream), bitmap_(bitmap), h_(h), record_(progress), progress_(progress, h.height),
        row_length_(BmpRowLength(h.width, h.bits)),
        pixel_bytes_((Int64(h.width) * h.bits + 7) / 8) {}

  // Reads the rows in file order; fn(file_row, bitmap_row) decodes one of them from
  // Buffer(). Direct: the row goes straight into the bitmap row.
  template <class Fn>
  void Rows(bool direct, Fn&& fn) {
    // A direct read stores the padding too, so the bitmap's rows must have room for row_length_
    // bytes.
    if (!direct) buffer_.assign(size_t(row_length_), 0);
    const Int64 height = h_.height;
    for (Int64 done = 0; done < height; ++done) {
      progress_.Done(done);
      if (progress_.Aborted()) return;
      // Bottom-up files store the lowest row first: with height 3, the first row read goes to
      // bitmap row 2.
      const int y = int(h_.top_down ? done : height - 1 - done);
      Byte* line = bitmap_.GetScanLine(y);
      // Data that ends early keeps the rows read before the end; the rows that are missing
      // stay as allocated, and the picture is not passed off as whole. Only the last row's
      // padding may be missing.
      const Int64 got = stream_.Read(direct ? line : buffer_.data(), row_length_);
      // The buffer still holds the previous row, so the part a short read did not fill is cleared
      // before it is decoded. A negative count clears it all.
      if (!direct && got < row_length_) std::fill(buffer_.begin() + std::max<Int64>(got, 0), buffer_.end(), Byte(0));
      // Decoding comes before the length check, so that the pixels of a partly read row are kept.
      fn(line);
      if (got < pixel_bytes_) {
        record_.Fail(Format("BMP: the pixel data ends at row %lld of %lld", (long long)done + 1, (long long)height));
        return;
      }
    }
  }
  const Byte* Buffer() const { return buffer_.data(); }
  TRowProgress& Progress() { return progress_; }

 private:
  TStream& stream_;
  TPxBitmap& bitmap_;
  const TBmpHeaders& h_;
  TProgressRec& record_;
  TRowProgress progress_;
  Int64 row_length_;
  Int64 pixel_bytes_;  // of one row, without its padding
  std::vector<Byte> buffer_;
};

void IndexRowsToBitmap(TBmpRowReader& rows, int width, int bits, bool native,
                       const std::array<TRGB, 256>& lut) {
  rows.Rows(false, [&](Byte* line) {
    const Byte* src = rows.Buffer();
    TRGB* out = reinterpret_cast<TRGB*>(line);
    for (int x = 0; x < width; ++x) {
      // At 4 bits the high half of a byte is the left pixel: 0x3A gives index 3, then 10.
      const Byte index = bits == 8 ? src[x] : Byte((x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4));
      if (native) line[x] = index;
      else out[x] = lut[index];
    }
  });
}

void ReadRunLengthData(TStream& stream, TPxBitmap& bitmap, const TBmpHeaders& h, Int64 data_size,
                       bool native, const std::array<TRGB, 256>& lut, TProgressRec& progress) {
  TStreamReader reader(stream);
  // The size comes from the headers, so it is capped at what the stream holds; zero or less means
  // everything up to the end.
  const Int64 length = data_size > 0 ? std::min(data_size, reader.Remaining()) : reader.Remaining();
  std::vector<Byte> data;
  reader.Block(data, length);
  TRowProgress rows(progress, h.height);
  const TRGB* palette = native ? nullptr : lut.data();
  if (h.bits == 8) UnpackBmpRle8(data.data(), data.size(), h.top_down, palette, bitmap, &rows);
  else UnpackBmpRle4(data.data(), data.size(), h.top_down, palette, bitmap, &rows);
}

void DecodePixels(TStream& stream, TPxBitmap& bitmap, const TBmpHeaders& h, Int64 data_size,
                  TIOParamsVals& params, TProgressRec& progress,
                  std::unique_ptr<TPxMask>& alpha_mask, bool ignore_alpha) {
  const int width = int(h.width);
  const bool native = bitmap.PixelFormat() == px8p;
  // Indices beyond the palette the file gives read as black instead of beyond the table.
  std::array<TRGB, 256> lut{};
  std::copy_n(params.fColorMap.begin(), std::min<size_t>(params.fColorMap.size(), 256), lut.begin());
  if (native) {
    // All 256 entries are set, also for 4-bit images, so that no entry of a reused container's old
    // palette remains.
    for (int i = 0; i < 256; ++i) bitmap.SetPalette(i, lut[size_t(i)]);
    bitmap.SetPaletteUsed(h.bits == 4 ? 16 : 256);
  }
  TBmpRowReader rows(stream, bitmap, h, progress);
  switch (h.bits) {
    case 1:
      if (h.compression != bcRGB) return;
      rows.Rows(true, [](Byte*) {});
      // With white as colour 0 and black as colour 1 the bits are flipped, so that a set bit means
      // white. Any other palette leaves them as stored and stays available in fColorMap.
      if (params.fColorMap.size() == 2 && params.fColorMap[0] == TRGB{255, 255, 255} &&
          params.fColorMap[1] == TRGB{0, 0, 0})
        PxInvert1Bit(bitmap);
      return;
    case 4:
    case 8:
      if (h.compression == bcRGB) IndexRowsToBitmap(rows, width, h.bits, native, lut);
      else if ((h.bits == 8 && h.compression == bcRLE8) || (h.bits == 4 && h.compression == bcRLE4))
        ReadRunLengthData(stream, bitmap, h, data_size, native, lut, progress);
      return;
    case 16: {
      const TBmpBitFields fields = h.compression == bcBitFields
                                       ? TBmpBitFields(h.masks[0], h.masks[1], h.masks[2])
                                       : TBmpBitFields::Default16();
      const TBmpBitFieldsRowDecoder decoder(fields, 2);
      rows.Rows(false, [&](Byte* line) { decoder.Row(rows.Buffer(), line, width); });
      return;
    }
    case 24:
      // The file already stores blue, green, red as the container does, so the rows need no
      // conversion.
      rows.Rows(true, [](Byte*) {});
      return;
    case 32: {
      const TBmpBitFields fields(h.masks[0], h.masks[1], h.masks[2]);
      // Standard masks describe the plain byte order, so those pixels take the quicker copy below.
      // Without bit-field compression the masks are all zero and sampling them would give black.
      const bool by_masks = h.compression == bcBitFields && !fields.IsStandard32();
      const TBmpBitFieldsRowDecoder decoder(fields, 4);
      // Without an alpha mask the fourth byte is the alpha, as the format's writers use it.
      const bool alpha_by_mask = h.compression == bcBitFields && h.has_alpha_mask;
      const TBmpChannelMask alpha_channel(h.alpha_mask);
      if (!ignore_alpha) {
        if (!alpha_mask) alpha_mask = std::make_unique<TPxMask>();
        alpha_mask->AllocateBits(width, int(h.height), 255);
      }
      Byte any_alpha = 0;
      // Counts the rows in file order, because the callback is given only a pointer. The mask row
      // derived from it must follow the same rule as the bitmap row in Rows, or the transparency
      // would be upside down.
      int y = 0;
      rows.Rows(false, [&](Byte* line) {
        const Byte* src = rows.Buffer();
        if (by_masks) {
          decoder.Row(src, line, width);
        } else {
          TRGB* out = reinterpret_cast<TRGB*>(line);
          for (int x = 0; x < width; ++x) out[x] = TRGB{src[4 * x], src[4 * x + 1], src[4 * x + 2]};
        }
        if (!ignore_alpha) {
          // The mask row of the bitmap row just filled.
          const int row = int(h.top_down ? y : h.height - 1 - y);
          Byte* a = alpha_mask->GetScanLine(row);
          for (int x = 0; x < width; ++x) {
            // Sample brings an alpha of any width to a byte; an empty alpha mask yields 0
            // everywhere, and the mask is then dropped below.
            a[x] = alpha_by_mask ? alpha_channel.Sample(PeekLE32(src + 4 * x)) : src[4 * x + 3];
            any_alpha |= a[x];
          }
        }
        ++y;
      });
      // A fourth byte that is zero throughout is taken as unused, since keeping it would make the
      // whole picture transparent. A full mask carries no information either.
      if (!ignore_alpha && (any_alpha == 0 || alpha_mask->Full())) alpha_mask.reset();
      return;
    }
    default:
      return;  // depths the format does not define (2 bits...) decode nothing
  }
}

}  // namespace

// Only names the positional arguments and forwards them, so both forms decode alike.
void DecodeBmp(TStream& Stream, TPxBitmap& Bitmap, Integer BlockDim, TIOParamsVals& IOParams,
               TProgressRec& Progress, Boolean Preview, Boolean MissingFileHead,
               std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha) {
  DecodeBmp(Stream, Bitmap, IOParams, Progress, AlphaMask,
            {.BlockDim = BlockDim, .Preview = Preview, .MissingFileHead = MissingFileHead, .IgnoreAlpha = IgnoreAlpha});
}

void DecodeBmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               std::unique_ptr<TPxMask>& AlphaMask, const TBmpDecodeOptions& Options) {
  TStreamReader reader(Stream);
  // Offsets in the headers count from here, not from the start of the stream, so an embedded
  // bitmap is read correctly.
  const Int64 start = reader.Position();
  IOParams.FreeColorMap();
  TBmpHeaders h;
  if (!ReadBmpHeaders(reader, Options.MissingFileHead || IOParams.IsResource(), h)) {
    Progress.Fail("BMP: the file does not start with \"BM\"");
    return;
  }
  Int64 block = Options.BlockDim;
  // The caller's size wins over the one in the header; when both are missing, block stays at zero
  // or less and data_size comes from the info header.
  if (block <= 0 && h.file_size != 0) block = h.file_size;

  const TPxGlobalSettings& settings = PxGlobalSettings();
  IOParams.fBMP_Version = VersionOfHeaderSize(h.header_size);
  IOParams.fWidth = Integer(std::clamp<Int64>(h.width, INT32_MIN, INT32_MAX));
  // A stored height of -2147483648 becomes 2147483648, one more than an Integer holds, so it is
  // capped here and refused further down.
  IOParams.fHeight = Integer(std::min<Int64>(h.height, INT32_MAX));
  IOParams.fOriginalWidth = IOParams.fWidth;
  IOParams.fOriginalHeight = IOParams.fHeight;
  if (h.IsCore()) {
    IOParams.SetDpiX(settings.DefaultDPIX);
    IOParams.SetDpiY(settings.DefaultDPIY);
  } else {
    IOParams.SetDpiX(DpiOrDefault(h.ppm_x, settings.DefaultDPIX));
    IOParams.SetDpiY(DpiOrDefault(h.ppm_y, settings.DefaultDPIY));
  }
  IOParams.fColorMap = h.palette;
  IOParams.SetImageCount(1);
  // Any other compression code leaves the parameter at its previous value.
  if (h.compression == bcRGB || h.compression == bcBitFields) IOParams.fBMP_Compression = ioBMP_UNCOMPRESSED;
  else if (h.compression == bcRLE8 || h.compression == bcRLE4) IOParams.fBMP_Compression = ioBMP_RLE;
  const TSampleLayout layout = LayoutOfDepth(h.bits);
  if (layout.samples != 0) {
    IOParams.fBitsPerSample = layout.bits_per_sample;
    IOParams.fSamplesPerPixel = layout.samples;
  }

  // An offset of zero means the pixels follow directly after the headers, where the reader already
  // stands.
  if (h.data_offset != 0) reader.Seek(start + h.data_offset);
  Int64 data_size = h.data_size;
  // The block size overrides the header's data size: 1000 bytes with pixels at offset 54 leave
  // 946. This needs the reader to stand at the pixels already, so it must follow the seek.
  if (block >= 1) data_size = block - (reader.Position() - start);

  // A preview leaves before the dimension checks, so it reports even impossible sizes without
  // failing.
  if (Options.Preview) return;
  // A header of no width or no height describes no picture: the parameters are what it
  // says, and a read of the picture fails.
  if (h.width == 0 || h.height == 0) {
    Progress.Fail("BMP: the header gives no width or no height");
    return;
  }
  // A negative width, or a height that does not fit the container, is damage.
  if (h.width < 0 || h.height > INT32_MAX || h.width > INT32_MAX) {
    Progress.Fail(Format("BMP: the dimensions (%lld x %lld) are impossible", (long long)h.width, (long long)h.height));
    return;
  }
  const TPxPixelFormat pf = h.bits == 1                                           ? px1g
                            : ((h.bits == 4 || h.bits == 8) && IOParams.IsNativePixelFormat) ? px8p
                                                                                  : px24RGB;
  const bool run_length = h.compression == bcRLE8 || h.compression == bcRLE4;
  // The remaining bytes are measured from the start of the pixels. A header claiming 30000 x 30000
  // in 24-bit colour needs about 2.7 GB, so with only 100 bytes behind it the file is refused
  // before anything is allocated.
  const Int64 image_bytes = PixelFormatRowLen(pf, h.width) * h.height;
  if (PixelFormatRowLen(pf, h.width) < 0 ||
      !FitsDecodeBudget(image_bytes, reader.Remaining(), run_length ? kRleExpansion : kRowsExpansion)) {
    Progress.Fail(ExceedsFileReason("BMP", h.width, h.height));
    return;
  }
  // The casts cannot cut anything off, because larger dimensions were refused above.
  if (!Bitmap.Allocate(int(h.width), int(h.height), pf)) {
    Progress.Fail(NoMemoryReason("BMP", h.width, h.height));
    return;
  }
  // Run-length codes may skip pixels: those must not keep a reused container's old image.
  if (run_length) std::fill_n(Bitmap.Bits(), Bitmap.BitsSize(), Byte(0));
  DecodePixels(Stream, Bitmap, h, data_size, IOParams, Progress, AlphaMask, Options.IgnoreAlpha);
}
