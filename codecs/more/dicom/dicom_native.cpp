#include "codecs/more/dicom/dicom_native.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "codecs/common/row_progress.h"
#include "codecs/more/dicom/dicom_window.h"
#include "platform/core/text.h"

namespace {

bool Packed12(const TDICOMContext& c) {
  return c.SamplesPerPixel == 1 && c.BitsStored == 12 && c.BitsAllocated == 12 && !c.IsPalette();
}

}  // namespace

Int64 DicomNativeFrameBytes(const TDICOMContext& Ctx) {
  const Int64 pixels = Int64(std::max<Integer>(Ctx.Width, 0)) * std::max<Integer>(Ctx.Height, 0);
  const Int64 bitsPerPixel = Int64(std::max<Integer>(Ctx.SamplesPerPixel, 0)) * std::max<Integer>(Ctx.BitsAllocated, 0);
  // Dimensions of four-byte values can take the count of bits past 64 bits, where it would
  // wrap to a small frame: such a frame is longer than any stream.
  constexpr Int64 kMost = std::numeric_limits<Int64>::max();
  if (bitsPerPixel > 0 && pixels > (kMost - 7) / bitsPerPixel) return kMost / 8;
  return (pixels * bitsPerPixel + 7) / 8;
}

void DecodeDicomNativeFrame(TDICOMContext& Ctx, TPxBitmap& Bitmap) {
  TDICOMContext& c = Ctx;
  const Int64 w = c.Width, h = c.Height, pixels = w * h;
  const Int64 frameBytes = DicomNativeFrameBytes(c);
  // A big-endian file stores each word high byte first, also where the words (OW) carry two
  // 8-bit samples: the bytes go back to little-endian order a whole word at a time, words
  // counted from the value's start. Packed 12-bit pairs were always taken byte by byte.
  const bool swap = !c.LittleEndian && !Packed12(c) && (c.PixelDataInWords || c.BitsAllocated > 8);
  const Int64 lead = swap && c.ImagePos >= 0 ? (c.In.Position() - c.ImagePos) & 1 : 0;
  if (lead && !c.In.Seek(c.In.Position() - lead)) return c.Progress.Fail("DICOM: the frame's pixel data cannot be read");
  const Int64 span = frameBytes + lead + (swap ? (frameBytes + lead) & 1 : 0);
  // Some writers leave the last byte or two of a frame out; more missing is a cut file.
  std::vector<Byte> raw;
  const Int64 have = std::min(span, c.In.Remaining());
  if (frameBytes + lead - have > 2) return c.Progress.Fail("DICOM: the file ends inside the frame's pixel data");
  if (!c.In.Block(raw, have)) return c.Progress.Fail("DICOM: the frame's pixel data cannot be read");
  raw.resize(size_t(span), 0);
  if (swap)
    for (size_t i = 0; i + 1 < raw.size(); i += 2) std::swap(raw[i], raw[i + 1]);
  const Byte* d = raw.data() + lead;
  TRowProgress progress(c.Progress, h);
  const auto word = [d](Int64 i) { return Word(d[2 * i] | d[2 * i + 1] << 8); };
  const int shift8 = c.BitsStored < 8 ? 8 - c.BitsStored : 0;

  if (c.SamplesPerPixel == 1 && Packed12(c)) {
    if (!c.Allocate(Bitmap, px16g)) return;
    Int64 i = 0;
    for (int y = 0; y < h; ++y) {
      Word* row = reinterpret_cast<Word*>(Bitmap.GetScanLine(y));
      for (int x = 0; x < w; ++x, ++i) {
        const Byte* t = d + (i / 2) * 3;
        row[x] = (i & 1) ? Word((t[1] >> 4) | (t[2] << 4)) : Word(t[0] | ((t[1] & 0x0F) << 8));
      }
      progress.Done(y + 1);
    }
    ApplyDicomWindowAndInversion(c, Bitmap);
    return;
  }
  if (c.SamplesPerPixel == 1 && c.BitsStored > 8 && c.BitsStored <= 16 && c.BitsAllocated == 16) {
    if (c.IsPalette()) {
      if (!c.Allocate(Bitmap, px48RGB)) return;
      for (int y = 0; y < h; ++y) {
        Word* row = reinterpret_cast<Word*>(Bitmap.GetScanLine(y));
        for (int x = 0; x < w; ++x) {
          const Word v = word(Int64(y) * w + x);
          row[3 * x] = c.Entry(c.RMap, v), row[3 * x + 1] = c.Entry(c.GMap, v), row[3 * x + 2] = c.Entry(c.BMap, v);
        }
        progress.Done(y + 1);
      }
      return;
    }
    if (!c.Allocate(Bitmap, px16g)) return;
    for (int y = 0; y < h; ++y) {
      Word* row = reinterpret_cast<Word*>(Bitmap.GetScanLine(y));
      std::memcpy(row, d + Int64(y) * w * 2, size_t(w) * 2);
      progress.Done(y + 1);
    }
    ApplyDicomWindowAndInversion(c, Bitmap);
    return;
  }
  if (c.SamplesPerPixel == 1 && c.BitsStored <= 8 && (c.BitsAllocated == 8 || c.BitsAllocated == 16)) {
    // An 8-bit sample in a 16-bit allocation is its first byte.
    const Int64 stride = c.BitsAllocated == 16 ? 2 : 1;
    if (c.IsPalette()) {
      if (!c.Allocate(Bitmap, px24RGB)) return;
      for (int y = 0; y < h; ++y) {
        Byte* row = Bitmap.GetScanLine(y);
        for (int x = 0; x < w; ++x) {
          const unsigned v = d[(Int64(y) * w + x) * stride];
          c.PaletteBgr8(v, row + 3 * x);
        }
        progress.Done(y + 1);
      }
      return;
    }
    if (!c.Allocate(Bitmap, px8g)) return;
    for (int y = 0; y < h; ++y) {
      Byte* row = Bitmap.GetScanLine(y);
      const Byte* src = d + Int64(y) * w * stride;
      for (int x = 0; x < w; ++x) row[x] = Byte(src[x * stride] << shift8);
      progress.Done(y + 1);
    }
    ApplyDicomInversion(c, Bitmap);
    return;
  }
  if (c.SamplesPerPixel == 3 && c.BitsAllocated == 8) {
    if (!c.Allocate(Bitmap, px24RGB)) return;
    for (int y = 0; y < h; ++y) {
      Byte* row = Bitmap.GetScanLine(y);
      for (int x = 0; x < w; ++x) {
        const Int64 i = Int64(y) * w + x;
        for (int ch = 0; ch < 3; ++ch) {
          const Byte s = c.PlanarConfiguration == 1 ? d[ch * pixels + i] : d[3 * i + ch];
          row[3 * x + 2 - ch] = Byte(s << shift8);
        }
      }
      progress.Done(y + 1);
    }
    return;
  }
  c.Progress.Fail(Format("DICOM: %d samples of %d bits (%s) are not a layout this reader decodes",
                         int(c.SamplesPerPixel), int(c.BitsAllocated), c.PhotometricInterpretation.c_str()));
}
