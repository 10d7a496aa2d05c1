/*
 * Turns the stored rows of one icon image into bitmap pixels and a mask. Decode picks a routine by
 * depth; each reads the colour rows first and any AND rows after them, since that is their order
 * in the stream. The AND rows are kept in and_, from which the mask is filled and, for palette
 * images, the background put under masked pixels. At 24 and 32 bits the AND rows affect only the
 * mask.
 */
#include "codecs/more/ico/ico_pixels.h"

#include <algorithm>
#include <array>

#include "codecs/more/ico/ico_format.h"
#include "platform/core/stream_reader.h"

namespace {

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

class TIcoRows {
 public:
  TIcoRows(TStream& stream, TPxBitmap& bitmap, const TIcoPixelSpec& spec, TPxMask* mask)
      : stream_(stream), bitmap_(bitmap), s_(spec), mask_(mask),
        colour_row_(IcoRowLength(spec.width, spec.bits)), and_row_(IcoMaskRowLength(spec.width)) {
    // Entries past the palette stay black, and the min keeps a longer palette from overrunning the
    // 256 slots.
    std::copy_n(s_.palette.begin(), std::min<size_t>(s_.palette.size(), lut_.size()), lut_.begin());
  }

  void Decode() {
    switch (s_.bits) {
      case 1: Bilevel(); break;
      case 4:
      case 8: Indexed(); break;
      case 24: Colour(); break;
      case 32: ColourAndAlpha(); break;
      default: break;
    }
  }

 private:
  // The bitmap row of the i-th stored row.
  int RowOf(int i) const { return s_.height - 1 - i; }
  // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
  static bool Bit(const Byte* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

  // The whole block of AND rows, or nothing when the data ends before it.
  bool ReadAndRows(bool only_when_complete) {
    const Int64 need = and_row_ * s_.height;
    TStreamReader reader(stream_);
    if (only_when_complete && reader.Remaining() < need) return false;
    // Missing rows count as 0, so palette images cut short come out opaque there.
    and_.assign(size_t(need), 0);
    stream_.Read(and_.data(), need);
    return true;
  }
  // Valid only after ReadAndRows has filled and_; row 0 of the image is the last one stored.
  const Byte* AndRow(int y) const { return &and_[size_t(s_.height - 1 - y) * size_t(and_row_)]; }

  void MaskFromAndRows() {
    for (int y = 0; y < s_.height; ++y) {
      const Byte* a = AndRow(y);
      Byte* m = mask_->GetScanLine(y);
      for (int x = 0; x < s_.width; ++x) m[x] = Bit(a, x) ? 0 : 255;
    }
  }

  void Bilevel() {
    // Rows go straight into the scan lines, which must hold the padded length: 4 bytes for a width
    // of 17.
    for (int i = 0; i < s_.height; ++i) stream_.Read(bitmap_.GetScanLine(RowOf(i)), colour_row_);
    ReadAndRows(false);
    if (mask_) MaskFromAndRows();
    // A palette of white then black stores white as 0; the container keeps 1 for white.
    const Byte invert = (s_.palette.size() >= 2 && lut_[0] == kWhite && lut_[1] == kBlack) ? 0xFF : 0;
    // Masked pixels show the background, or its inverse where the colour bit is set (a
    // pixel that inverts the screen).
    const Byte background = s_.background == kWhite ? 0xFF : 0;
    const int bytes = (s_.width + 7) / 8;
    for (int y = 0; y < s_.height; ++y) {
      Byte* line = bitmap_.GetScanLine(y);
      const Byte* a = AndRow(y);
      for (int i = 0; i < bytes; ++i) {
        const Byte file = line[i];
        // Unmasked pixels take the file bit, flipped for a white-first palette; masked ones take
        // background XOR file, so on white a set bit turns 0.
        line[i] = Byte(((file ^ invert) & ~a[i]) | ((background ^ file) & a[i]));
      }
    }
  }

  void Indexed() {
    std::vector<Byte> colour(size_t(colour_row_) * size_t(s_.height), 0);
    stream_.Read(colour.data(), Int64(colour.size()));
    ReadAndRows(false);
    if (mask_) MaskFromAndRows();
    // Native indices are kept even under the mask, so there transparency lives in the mask alone.
    const bool native = s_.pf == px8p;
    for (int y = 0; y < s_.height; ++y) {
      const Byte* src = &colour[size_t(s_.height - 1 - y) * size_t(colour_row_)];
      const Byte* a = AndRow(y);
      Byte* line = bitmap_.GetScanLine(y);
      TRGB* out = reinterpret_cast<TRGB*>(line);
      for (int x = 0; x < s_.width; ++x) {
        const Byte index = s_.bits == 8 ? src[x] : Byte((x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4));
        if (native) line[x] = index;
        else out[x] = Bit(a, x) ? s_.background : lut_[index];
      }
    }
  }

  void Colour() {
    for (int i = 0; i < s_.height; ++i) stream_.Read(bitmap_.GetScanLine(RowOf(i)), colour_row_);
    // Without a complete block of AND rows the mask stays opaque as it arrived.
    if (mask_ && ReadAndRows(true)) MaskFromAndRows();
  }

  void ColourAndAlpha() {
    std::vector<Byte> row(static_cast<size_t>(colour_row_));
    Byte any_alpha = 0;
    for (int i = 0; i < s_.height; ++i) {
      // Cleared each time, or a short read would repeat the previous row's pixels.
      std::fill(row.begin(), row.end(), Byte(0));
      stream_.Read(row.data(), colour_row_);
      const int y = RowOf(i);
      TRGB* out = reinterpret_cast<TRGB*>(bitmap_.GetScanLine(y));
      Byte* m = mask_ ? mask_->GetScanLine(y) : nullptr;
      for (int x = 0; x < s_.width; ++x) {
        const Byte* p = &row[size_t(x) * 4];
        out[x] = TRGB{p[0], p[1], p[2]};
        any_alpha |= p[3];
        if (m) m[x] = p[3];
      }
    }
    // Icons made before alpha existed keep their transparency in the AND rows.
    if (mask_ && any_alpha == 0) {
      if (ReadAndRows(true)) MaskFromAndRows();
      else mask_->Fill(255);
    }
  }

  TStream& stream_;
  TPxBitmap& bitmap_;
  const TIcoPixelSpec& s_;
  TPxMask* mask_;
  const Int64 colour_row_;
  const Int64 and_row_;
  std::array<TRGB, 256> lut_{};
  std::vector<Byte> and_;
};

}  // namespace

void DecodeIcoPixels(TStream& Stream, TPxBitmap& Bitmap, const TIcoPixelSpec& Spec, TPxMask* Mask) {
  if (Spec.width <= 0 || Spec.height <= 0) return;
  TIcoRows(Stream, Bitmap, Spec, Mask).Decode();
}
