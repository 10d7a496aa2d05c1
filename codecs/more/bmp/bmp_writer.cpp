/*
 * Writes a bitmap to a stream as a BMP of 1, 4, 8, 24 or 32 bits. EncodeBmp turns away empty
 * images, and TBmpWriter then settles depth, header size and row length in its constructor. Write
 * puts out a provisional header, lets one of three row writers add palette and pixels, bottom row
 * first, then seeks back to store the sizes known only by then. Each row writer gets its pixels
 * through a TWriteSource and must have data_start_ set before its rows. The shared progress record
 * carries failure: an abort ends the save with the header still provisional.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/more/bmp/bmp.h"
#include "codecs/more/bmp/bmp_format.h"
#include "codecs/more/bmp/bmp_rle.h"
#include "codecs/common/le_bytes.h"
#include "codecs/common/row_progress.h"
#include "platform/pximage/bilevel.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/quantizer.h"

namespace {

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kWhite{255, 255, 255};

// BitsPerSample 1 or 4 decides before SamplesPerPixel is looked at. An alpha channel gives 32 bits
// even when it is not to be saved; WriteColour then fills the fourth byte with 255.
int OutputBits(const TIOParamsVals& params, const TPxBitmap& bitmap) {
  if (params.BitsPerSample() == 1) return 1;
  if (params.BitsPerSample() == 4) return 4;
  if (params.SamplesPerPixel() == 1) return 8;
  return bitmap.HasAlphaChannel() ? 32 : 24;
}

int HeaderSizeOf(TIOBMPVersion version) {
  switch (version) {
    case ioBMP_BMOS2V1: return kBmpCoreHeaderSize;
    case ioBMP_BMOS2V2: return kBmpOs2V2HeaderSize;
    default: return kBmpInfoHeaderSize;
  }
}

// The picture in a pixel format the chosen depth can be written from: the caller's own
// bitmap when it already is one, else a converted copy held here.
class TWriteSource {
 public:
  TWriteSource(const TPxBitmap& bitmap, std::initializer_list<TPxPixelFormat> usable)
      : bitmap_(&bitmap) {
    if (std::find(usable.begin(), usable.end(), bitmap.PixelFormat()) != usable.end()) return;
    // Other formats become px24RGB, whatever the list holds. After a failed conversion the source
    // still points at copy_, so Ok() must be asked before the pixels are used.
    if (!PxConvertBitmap(bitmap, copy_, px24RGB)) ok_ = false;
    bitmap_ = &copy_;
  }
  bool Ok() const { return ok_; }
  const TPxBitmap& operator*() const { return *bitmap_; }
  const TPxBitmap* operator->() const { return bitmap_; }
  // Replaces the source by a bitmap made elsewhere.
  TPxBitmap& Own() {
    bitmap_ = &copy_;
    return copy_;
  }

 private:
  // May point at this object's own copy_, so copying a TWriteSource would leave the new one
  // pointing into the old.
  const TPxBitmap* bitmap_;
  TPxBitmap copy_;
  bool ok_ = true;
};

class TBmpWriter {
 public:
  TBmpWriter(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             bool save_alpha)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress),
        save_alpha_(save_alpha), bits_(OutputBits(params, bitmap)),
        header_size_(HeaderSizeOf(params.BMP_Version())), width_(bitmap.Width()),
        height_(bitmap.Height()), row_length_(BmpRowLength(width_, bits_)) {
    // Run-length coding is taken only where it can be stated: the core header has no compression
    // field, and the codings exist for 4 and 8 bits. Elsewhere the request falls back to plain
    // rows.
    run_length_ = !IsCore() && params.BMP_Compression() == ioBMP_RLE && (bits_ == 4 || bits_ == 8);
  }

  void Write() {
    // The core header holds the size in words: a larger image cannot be described.
    if (bitmap_.IsEmpty() || (IsCore() && (width_ > 0xFFFF || height_ > 0xFFFF))) {
      progress_.Abort();
      return;
    }
    start_ = stream_.Position();
    std::vector<Byte> headers = Headers();
    if (!Put(headers.data(), headers.size())) return;
    switch (bits_) {
      case 1: WriteBilevel(); break;
      case 4:
      case 8: WriteIndexed(); break;
      default: WriteColour(); break;
    }
    if (progress_.Aborted()) return;
    const Int64 end = stream_.Position();
    // Sizes and offsets count from start_, so the picture may begin anywhere in the stream.
    PokeLE32(headers.data() + 2, Cardinal(end - start_));
    PokeLE32(headers.data() + 10, Cardinal(data_start_ - start_));
    if (IsCore()) {
      PokeLE16(headers.data() + kBmpFileHeaderSize + 10, Word(bits_));
    } else {
      PokeLE16(headers.data() + kBmpFileHeaderSize + 14, Word(bits_));
      PokeLE32(headers.data() + kBmpFileHeaderSize + 20, Cardinal(end - data_start_));
    }
    stream_.Seek(start_, soBeginning);
    Put(headers.data(), headers.size());
    // Leaves the stream behind the picture, not behind the rewritten header, for whatever the
    // caller appends.
    stream_.Seek(end, soBeginning);
  }

 private:
  bool IsCore() const { return header_size_ == kBmpCoreHeaderSize; }

  bool Put(const void* data, size_t n) { return SafeStreamWrite(stream_, progress_, data, Int64(n)); }

  std::vector<Byte> Headers() const {
    std::vector<Byte> h(size_t(kBmpFileHeaderSize + header_size_), 0);
    PokeLE16(h.data(), kBmpMagic);
    Byte* info = h.data() + kBmpFileHeaderSize;
    PokeLE32(info, Cardinal(header_size_));
    if (IsCore()) {
      PokeLE16(info + 4, Word(width_));
      PokeLE16(info + 6, Word(height_));
      PokeLE16(info + 8, 1);
      return h;
    }
    PokeLE32(info + 4, Cardinal(width_));
    PokeLE32(info + 8, Cardinal(height_));
    PokeLE16(info + 12, 1);
    PokeLE32(info + 16, run_length_ ? (bits_ == 4 ? bcRLE4 : bcRLE8) : bcRGB);
    PokeLE32(info + 24, Cardinal(BmpDpiToPpm(params_.DpiX())));
    PokeLE32(info + 28, Cardinal(BmpDpiToPpm(params_.DpiY())));
    PokeLE32(info + 32, bits_ <= 8 ? Cardinal(1) << bits_ : 0);
    // Kept as other readers of our files have always seen it (16777216 for 24 bits).
    PokeLE32(info + 36, Cardinal(1) << (bits_ % 32));
    return h;
  }

  bool WritePalette(const std::vector<TRGB>& palette) {
    // Core palettes have three bytes a colour, the others a fourth that stays 0: 256 colours take
    // 768 or 1024 bytes.
    const int entry = IsCore() ? 3 : 4;
    std::vector<Byte> raw(palette.size() * size_t(entry), 0);
    for (size_t i = 0; i < palette.size(); ++i) {
      raw[i * entry] = palette[i].b;
      raw[i * entry + 1] = palette[i].g;
      raw[i * entry + 2] = palette[i].r;
    }
    // The caller's parameters receive the palette even when the write below fails.
    params_.fColorMap = palette;
    if (!Put(raw.data(), raw.size())) return false;
    data_start_ = stream_.Position();
    return true;
  }

  // Bottom-up rows; fn(bitmap row) writes one. Stops at the abort flag.
  template <class Fn>
  void Rows(Fn&& fn) {
    TRowProgress progress(progress_, height_);
    for (int y = height_ - 1; y >= 0; --y) {
      progress.Done(height_ - 1 - y);
      if (progress_.Aborted() || !fn(y)) return;
    }
  }

  void WriteBilevel() {
    TWriteSource source(bitmap_, {px1g});
    std::vector<TRGB> palette{kBlack, kWhite};
    if (bitmap_.PixelFormat() != px1g) {
      TPxTwoColors colors;
      TPxBitmap two;
      // When PxTwoColorCopy succeeds, the palette is the two colours it reports; otherwise the
      // picture is converted to px1g and keeps black and white.
      if (PxTwoColorCopy(bitmap_, two, colors)) {
        source.Own() = std::move(two);
        palette = {colors.color0, colors.color1};
      } else if (!source.Ok() || !PxConvertBitmap(bitmap_, source.Own(), px1g)) {
        progress_.Abort();
        return;
      }
    }
    if (!WritePalette(palette)) return;
    // Takes row_length_ bytes straight from the scan line, so a bitmap row must be laid out like
    // the file's, padding included.
    Rows([&](int y) { return Put(source->GetScanLine(y), size_t(row_length_)); });
  }

  void WriteIndexed() {
    TWriteSource source(bitmap_, {px8p, px8g, px24RGB});
    if (!source.Ok()) {
      progress_.Abort();
      return;
    }
    const int colors = 1 << bits_;
    std::vector<TRGB> palette(static_cast<size_t>(colors));
    // Nothing else here fills palette, so the quantizer must be built before the table below and
    // WritePalette.
    const TPxQuantizer quantizer(*source, palette.data(), colors);
    // Indices of 8-bit sources go through a table: a palette image whose indices do not
    // fit 4 bits, or a gray image, is mapped to the palette written.
    const TPxPixelFormat pf = source->PixelFormat();
    std::array<Byte, 256> remap{};
    for (int i = 0; i < 256; ++i) {
      const TRGB c = pf == px8p ? source->GetPalette(i) : TRGB{Byte(i), Byte(i), Byte(i)};
      remap[size_t(i)] = Byte(quantizer.GetRGBIndex(c));
    }
    if (!WritePalette(palette)) return;
    std::vector<Byte> indices(static_cast<size_t>(width_));
    // Run-length output can outgrow a plain row, so out takes the larger size: 100 pixels at 8
    // bits need 208 bytes against 100. The zero fill also pads plain 8-bit rows, which overwrite
    // only the first width_ bytes.
    std::vector<Byte> out(std::max<size_t>(size_t(row_length_), BmpRlePackBound(size_t(width_))), 0);
    Rows([&](int y) {
      const Byte* line = source->GetScanLine(y);
      if (pf == px24RGB) quantizer.MapRow(line, indices.data(), width_);
      else
        for (int x = 0; x < width_; ++x) indices[size_t(x)] = remap[line[x]];
      size_t n = size_t(row_length_);
      if (run_length_) {
        n = bits_ == 8 ? PackBmpRle8(indices.data(), indices.size(), out.data())
                       : PackBmpRle4(indices.data(), indices.size(), out.data());
      } else if (bits_ == 8) {
        std::copy(indices.begin(), indices.end(), out.begin());
      } else {
        // The nibbles are ORed in, so the previous row must be cleared first. Indices 5 and 10
        // give 0x5A; the index of an odd x is not masked, and one above 15 would spill into its
        // neighbour.
        std::fill(out.begin(), out.end(), Byte(0));
        for (int x = 0; x < width_; ++x)
          out[size_t(x) >> 1] |= (x & 1) ? indices[size_t(x)] : Byte(indices[size_t(x)] << 4);
      }
      return Put(out.data(), n);
    });
    if (run_length_ && !progress_.Aborted()) {
      // Each packed row already ends with its end-of-line code; this one closes the picture and
      // counts towards the stored image size.
      const Byte end_of_bitmap[2] = {0, 1};
      Put(end_of_bitmap, 2);
    }
  }

  void WriteColour() {
    TWriteSource source(bitmap_, {px24RGB});
    if (!source.Ok()) {
      progress_.Abort();
      return;
    }
    data_start_ = stream_.Position();
    if (bits_ == 24) {
      Rows([&](int y) { return Put(source->GetScanLine(y), size_t(row_length_)); });
      return;
    }
    const TPxBitmap* alpha = save_alpha_ ? bitmap_.AlphaChannelIfAny() : nullptr;
    std::vector<Byte> out(static_cast<size_t>(row_length_));
    Rows([&](int y) {
      const Byte* line = source->GetScanLine(y);
      const Byte* a = alpha ? alpha->GetScanLine(y) : nullptr;
      for (int x = 0; x < width_; ++x) {
        Byte* p = &out[size_t(x) * 4];
        p[0] = line[3 * x];
        p[1] = line[3 * x + 1];
        p[2] = line[3 * x + 2];
        p[3] = a ? a[x] : 255;
      }
      return Put(out.data(), out.size());
    });
  }

  TStream& stream_;
  TPxBitmap& bitmap_;
  TIOParamsVals& params_;
  TProgressRec& progress_;
  const bool save_alpha_;
  const int bits_;
  const int header_size_;
  const int width_;
  const int height_;
  // Computed from width_ and bits_, so it must stay declared after them: members are initialised
  // in declaration order.
  const Int64 row_length_;
  bool run_length_ = false;
  Int64 start_ = 0;
  Int64 data_start_ = 0;
};

}  // namespace

void EncodeBmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean SaveAlpha) {
  if (RefuseEmptyImage(Bitmap, Progress, "BMP")) return;
  TBmpWriter(Stream, Bitmap, IOParams, Progress, SaveAlpha).Write();
}
