// Drives the image container with any sequence of operations and arguments, as readers and
// writers do with sizes, rectangles and orientation tags taken from damaged files: every
// format, conversion, canvas change, rectangle copy, turn, palette reduction and alpha
// operation must stay inside the image and keep its invariants.
#include <cstdint>
#include <cstdlib>

#include "platform/pximage/bilevel.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"
#include "platform/pximage/orientation.h"
#include "platform/pximage/quantizer.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Small sizes and signed coordinates around the image, with the extremes now and then.
  int Size() { return 1 + Byte() % 48; }
  int Coord() {
    const uint8_t b = Byte();
    if (b == 255) return INT32_MAX;
    if (b == 254) return INT32_MIN;
    return int(b % 80) - 16;
  }
  TPxPixelFormat Format() { return TPxPixelFormat(1 + Byte() % 10); }
  TColor Color() { return RGBToColor(Byte(), Byte(), Byte()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void CheckInvariants(const TPxBitmap& b) {
  if (b.IsEmpty()) return;
  Require(b.Width() > 0 && b.Height() > 0);
  Require(b.RowLen() % 4 == 0);
  Require(int64_t(b.RowLen()) * 8 >= int64_t(b.Width()) * b.BitCount());
  Require(b.BitsSize() == size_t(b.RowLen()) * size_t(b.Height()));
  if (const TPxBitmap* a = b.AlphaChannelIfAny()) {
    Require(a->PixelFormat() == px8g);
    Require(a->Width() == b.Width() && a->Height() == b.Height());
  }
}

void FillFrom(TPxBitmap& b, Input& in) {
  // Floats may be any bit pattern, NaN and infinities included.
  for (size_t i = 0; i < b.BitsSize() && in.More(); i += 1 + in.Byte() % 7) b.Bits()[i] = in.Byte();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  TPxBitmap images[2];
  int steps = 0;
  while (in.More() && ++steps < 64) {
    TPxBitmap& b = images[in.Byte() & 1];
    TPxBitmap& other = images[&b == &images[0] ? 1 : 0];
    switch (in.Byte() % 16) {
      case 0:
        if (b.Allocate(in.Size(), in.Size(), in.Format())) FillFrom(b, in);
        break;
      case 1: b.SetPixelFormat(in.Format()); break;
      // Sizes stay small: a huge but valid size is the caller's to refuse.
      case 2: b.SetWidth(in.Size() - 8); break;
      case 3: b.SetHeight(in.Size() - 8); break;
      case 4: b.Fill(in.Color()); break;
      case 5: b.FillRect(in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Color()); break;
      case 6: {
        const int w = in.Size(), h = in.Size();
        const TColor c = in.Color();
        const int alpha = in.Byte();
        b.Resize(w, h, c, alpha, TPxHAlign(in.Byte() % 3), TPxVAlign(in.Byte() % 3));
        break;
      }
      case 7:
        b.CopyRectTo(in.Byte() & 1 ? b : other, in.Coord(), in.Coord(), in.Coord(), in.Coord(),
                     in.Coord(), in.Coord());
        break;
      case 8:
        if (!b.IsEmpty()) {
          TPxBitmap& a = b.AlphaChannel();
          if (!a.IsEmpty()) a.Bits()[in.Byte() % a.BitsSize()] = in.Byte();
          a.SyncFull();
        }
        break;
      case 9: b.RemoveAlphaChannel(in.Byte() & 1, in.Color()); break;
      case 10: Require(PxApplyExifOrientation(b, in.Byte() % 10)); break;
      case 11: {
        TPxTwoColors colors;
        if (PxTwoColorCopy(b, other, colors)) Require(other.PixelFormat() == px1g);
        break;
      }
      case 12: PxInvert1Bit(b); break;
      case 13:
        if (!b.IsEmpty()) {
          TRGB palette[256];
          const int n = in.Byte();
          const TPxQuantizer q(b, palette, n);
          const int count = q.ColorCount();
          Require(count >= 1 && count <= 256);
          const int index = q.GetRGBIndex(TRGB{in.Byte(), in.Byte(), in.Byte()});
          Require(index >= 0 && index < count);
        }
        break;
      case 14: {
        TPxMask mask;
        if (mask.AllocateBits(in.Size(), in.Size(), in.Byte())) b.CopyFromTPxMask(mask);
        break;
      }
      case 15: {
        const int i = in.Byte();
        b.SetPalette(i, TRGB{in.Byte(), in.Byte(), in.Byte()});
        b.SetPaletteUsed(in.Coord());
        break;
      }
    }
    CheckInvariants(images[0]);
    CheckInvariants(images[1]);
  }
  return 0;
}
