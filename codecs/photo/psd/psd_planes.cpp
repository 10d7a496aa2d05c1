/*
 * Moves rows between the file's layout, one channel at a time, and the container's, where the
 * samples of a pixel lie together and transparency is a separate bitmap of one byte a pixel. The
 * constructor derives the number of colour channels from the bitmap's format, and IsAlpha and
 * Known classify a channel number by it. For reading, the transparent index is set first, then
 * Prepare is called for a channel, then Store for its rows. Fetch goes the other way and leaves
 * the bitmap as it is.
 */
#include "codecs/photo/psd/psd_planes.h"

#include <cstring>

#include "codecs/photo/psd/psd_format.h"

namespace {

// Byte offset of colour channel c inside a pixel of an 8-bit-per-sample format.
int ByteOffset(TPxPixelFormat pf, int c) { return pf == px24RGB ? 2 - c : c; }

// Lab's a and b are stored around 128; the container keeps them as signed bytes.
bool Shifted(TPxPixelFormat pf, int c) { return pf == pxCIELab && c > 0; }

// Eight-bit samples into every stride-th byte; the strides of photos get loops of their own,
// which the compiler unrolls.
template <int kStride>
void SpreadBy(Byte* out, const Byte* row, int width) {
  for (int x = 0; x < width; ++x) out[x * kStride] = row[x];
}

void Spread(Byte* out, const Byte* row, int width, int stride) {
  switch (stride) {
    case 1: std::memcpy(out, row, size_t(width)); return;
    case 3: return SpreadBy<3>(out, row, width);
    case 4: return SpreadBy<4>(out, row, width);
    default:
      for (int x = 0; x < width; ++x) out[x * stride] = row[x];
  }
}

}  // namespace

// Bilevel and palette images get no transparency channel, so IsAlpha is false for every c there.
TPsdPlanes::TPsdPlanes(TPxBitmap& bitmap, int depth)
    : bitmap_(bitmap),
      depth_(depth),
      colors_(PsdColorChannels(bitmap.PixelFormat())),
      has_alpha_slot_(bitmap.PixelFormat() != px1g && bitmap.PixelFormat() != px8p) {}

bool TPsdPlanes::IsAlpha(int c) const { return has_alpha_slot_ && (c == -1 || c == colors_); }

bool TPsdPlanes::Known(int c) const { return (c >= 0 && c < colors_) || IsAlpha(c); }

// A palette image has its transparency derived from the indexes of channel 0, so that channel
// needs the alpha bitmap too once an index is set.
void TPsdPlanes::Prepare(int c) {
  if (IsAlpha(c) || (c == 0 && bitmap_.PixelFormat() == px8p && transparent_index_ >= 0)) bitmap_.AlphaChannel();
}

void TPsdPlanes::Store(int c, int y, const Byte* row) {
  const int width = bitmap_.Width();
  if (IsAlpha(c)) {
    Byte* out = bitmap_.AlphaChannel().GetScanLine(y);
    // Deep samples are big-endian, so byte 2 * x is the high one: 0x80FF is kept as 0x80.
    if (depth_ == 16)
      for (int x = 0; x < width; ++x) out[x] = row[2 * x];
    else
      std::memcpy(out, row, size_t(width));
    return;
  }
  if (c < 0 || c >= colors_) return;
  Byte* line = bitmap_.GetScanLine(y);
  const TPxPixelFormat pf = bitmap_.PixelFormat();
  switch (pf) {
    case px1g:
      // In the file a set bit is black.
      for (Int64 i = 0, n = PsdRowBytes(width, 1); i < n; ++i) line[i] = Byte(~row[i]);
      return;
    case px16g:
    case px48RGB: {
      Word* samples = reinterpret_cast<Word*>(line);
      const int step = pf == px48RGB ? 3 : 1;
      // Joins two big-endian bytes into a native word. The step of 3 leaves room for the other
      // colours: green (c = 1) of pixel 2 goes to samples[7].
      for (int x = 0; x < width; ++x) samples[x * step + c] = Word((row[2 * x] << 8) | row[2 * x + 1]);
      return;
    }
    case px8p:
      std::memcpy(line, row, size_t(width));
      if (transparent_index_ >= 0) {
        Byte* alpha = bitmap_.AlphaChannel().GetScanLine(y);
        for (int x = 0; x < width; ++x) alpha[x] = row[x] == transparent_index_ ? 0 : 255;
      }
      return;
    default: {
      const int stride = pf == px8g ? 1 : pf == px24RGB ? 3 : pf == pxCMYK ? 4 : 3;
      const int sample = depth_ == 16 ? 2 : 1;  // the high byte of deep samples
      // Flipping the top bit equals subtracting 128 modulo 256: a stored 130 becomes 2, and 126
      // becomes 254, which is -2 as a signed byte.
      const Byte flip = Shifted(pf, c) ? 0x80 : 0;
      Byte* out = line + ByteOffset(pf, c);
      if (sample == 1 && flip == 0) return Spread(out, row, width, stride);
      for (int x = 0; x < width; ++x) out[x * stride] = Byte(row[x * sample] ^ flip);
      return;
    }
  }
}

void TPsdPlanes::Fetch(int c, int y, Byte* row) const {
  const int width = bitmap_.Width();
  if (IsAlpha(c)) {
    const TPxBitmap* alpha = bitmap_.AlphaChannelIfAny();
    const Byte* in = alpha ? alpha->GetScanLine(y) : nullptr;
    for (int x = 0; x < width; ++x) {
      // An image without an alpha bitmap is fetched as fully opaque.
      const Byte a = in ? in[x] : 255;
      // Repeating the byte spreads 0 to 255 over the full 0 to 65535: 0x80 becomes 0x8080.
      if (depth_ == 16)
        row[2 * x] = row[2 * x + 1] = a;  // a x 257
      else
        row[x] = a;
    }
    return;
  }
  const Byte* line = bitmap_.GetScanLine(y);
  const TPxPixelFormat pf = bitmap_.PixelFormat();
  switch (pf) {
    case px1g:
      for (Int64 i = 0, n = PsdRowBytes(width, 1); i < n; ++i) row[i] = Byte(~line[i]);
      return;
    case px16g:
    case px48RGB: {
      const Word* samples = reinterpret_cast<const Word*>(line);
      const int step = pf == px48RGB ? 3 : 1;
      for (int x = 0; x < width; ++x) PokeBE16(row + 2 * x, samples[x * step + c]);
      return;
    }
    case px8p: std::memcpy(row, line, size_t(width)); return;
    default: {
      // Unlike Store, this also takes 32-bit RGB: the same blue-first order with a stride of 4,
      // the fourth byte ignored. One byte goes out per sample, so only the 16-bit formats above
      // fill deep colour rows.
      const int stride = pf == px8g ? 1 : pf == px24RGB ? 3 : pf == px32RGB || pf == pxCMYK ? 4 : 3;
      const Byte flip = Shifted(pf, c) ? 0x80 : 0;
      const Byte* in = line + ByteOffset(pf == px32RGB ? px24RGB : pf, c);
      for (int x = 0; x < width; ++x) row[x] = Byte(in[x * stride] ^ flip);
      return;
    }
  }
}
