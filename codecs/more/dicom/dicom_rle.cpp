/*
 * Turns a run-length coded frame into a bitmap by unpacking each byte plane separately and then
 * interleaving the planes into pixels. The sample count and bit depth pick one of four layouts:
 * palette, 8-bit grey, 16-bit grey or three-channel colour. Grey frames finish with the window and
 * inversion, while palette and colour frames return before that step. A shared count of whole rows
 * collects the worst shortfall of the planes, and it is reported only after the bitmap has been
 * filled.
 */
#include "codecs/more/dicom/dicom_rle.h"

#include <algorithm>
#include <cstring>

#include "codecs/common/decode_budget.h"
#include "codecs/common/signature_probe.h"
#include "codecs/more/dicom/dicom_window.h"
#include "codecs/photo/psd/psd_packbits.h"
#include "platform/core/text.h"

namespace {

constexpr size_t kHeaderSize = 64;

// Adding 0.5 before the cast truncates gives rounding: 99.6 becomes 100, and -3 is held at 0.
Byte Clamp255(double v) { return Byte(std::clamp(v + 0.5, 0.0, 255.0)); }

// Full-range YCbCr to the container's blue-green-red order.
void YbrFullToBgr(Byte* p) {
  // On entry the pixel holds Cr, Cb, Y from byte 0 up, so all three are read before any is
  // overwritten. Y 100, Cb 128, Cr 228 gives red 240, green 29, blue 100.
  const double y = p[2], cb = p[1] - 128.0, cr = p[0] - 128.0;
  p[2] = Clamp255(y + 1.402 * cr);
  p[1] = Clamp255(y - 0.344136 * cb - 0.714136 * cr);
  p[0] = Clamp255(y + 1.772 * cb);
}

}  // namespace

void DecodeDicomRleFrame(TDICOMContext& Ctx, const std::vector<Byte>& Frame, TPxBitmap& Bitmap) {
  TDICOMContext& c = Ctx;
  // This check covers every later read of the offset table, whose last entry (index 14) ends at
  // byte 63.
  if (Frame.size() < kHeaderSize) return c.Progress.Fail("DICOM: the run-length frame is shorter than its header");
  const Cardinal segments = PeekLE32(Frame.data());
  const size_t pixels = size_t(c.Width) * size_t(c.Height);
  // A run of two bytes gives at most 128: the frame bounds the planes it can fill.
  if (!FitsDecodeBudget(Int64(pixels) * std::min<Integer>(c.SamplesPerPixel * ((c.BitsAllocated + 7) / 8), 3),
                        Int64(Frame.size()), 64))
    return c.Progress.Fail(ExceedsFileReason("DICOM", c.Width, c.Height));
  const int w = c.Width, h = c.Height;
  // Rows every plane decoded whole; a segment that ends early leaves the rest black.
  Int64 wholeRows = h;
  Cardinal shortSegment = 0;
  // One segment's plane, or nullptr with the abort flag when the header points outside the frame.
  std::vector<Byte> planes[3];
  const auto plane = [&](Cardinal index) -> const Byte* {
    if (index >= segments || index >= 15) {
      c.Progress.Fail(Format("DICOM: the run-length frame has no segment %u", unsigned(index + 1)));
      return nullptr;
    }
    const Cardinal start = PeekLE32(Frame.data() + 4 + 4 * index);
    // A segment ends where the next one starts, and the last one ends with the frame.
    const Cardinal next = index + 1 < segments && index + 1 < 15 ? PeekLE32(Frame.data() + 8 + 4 * index) : Cardinal(Frame.size());
    // Without next >= start the length below would wrap to a huge size; equal offsets pass as an
    // empty segment.
    if (start < kHeaderSize || start > Frame.size() || next < start || next > Frame.size()) {
      c.Progress.Fail("DICOM: a run-length segment lies outside the frame");
      return nullptr;
    }
    planes[index].assign(pixels, 0);
    const size_t got = UnpackBitsRow(Frame.data() + start, next - start, planes[index].data(), pixels);
    // With a width of 100, 1250 unpacked bytes make 12 whole rows. The strict comparison keeps the
    // first segment named when two are equally short.
    if (got < pixels && Int64(got / size_t(w)) < wholeRows) {
      wholeRows = Int64(got / size_t(w));
      shortSegment = index + 1;
    }
    return planes[index].data();
  };
  // Like a cut file of any other format: the rows that were there stay, and the read fails.
  const auto failIfShort = [&] {
    if (wholeRows < h)
      c.Progress.Fail(Format("DICOM: run-length segment %u ends after %lld of the frame's %d rows", unsigned(shortSegment),
                             static_cast<long long>(wholeRows), int(h)));
  };
  if (c.SamplesPerPixel == 1 && c.BitsAllocated <= 8) {
    const Byte* p = plane(0);
    if (!p) return;
    if (c.IsPalette()) {
      if (!c.Allocate(Bitmap, px24RGB)) return;
      for (int y = 0; y < h; ++y) {
        Byte* row = Bitmap.GetScanLine(y);
        for (int x = 0; x < w; ++x) {
          const unsigned v = p[size_t(y) * w + x];
          c.PaletteBgr8(v, row + 3 * x);
        }
      }
      return failIfShort();
    }
    if (!c.Allocate(Bitmap, px8g)) return;
    for (int y = 0; y < h; ++y) std::memcpy(Bitmap.GetScanLine(y), p + size_t(y) * w, size_t(w));
  } else if (c.SamplesPerPixel == 1 && c.BitsAllocated <= 16) {
    const Byte* hi = plane(0);
    // A plane is unpacked only if the one before it succeeded, so one null test covers both.
    const Byte* lo = hi ? plane(1) : nullptr;
    if (!lo) return;
    if (!c.Allocate(Bitmap, px16g)) return;
    for (int y = 0; y < h; ++y) {
      Word* row = reinterpret_cast<Word*>(Bitmap.GetScanLine(y));
      // The first segment carries the high bytes: 0x12 and 0x34 give 0x1234.
      for (int x = 0; x < w; ++x) row[x] = Word(hi[size_t(y) * w + x] << 8 | lo[size_t(y) * w + x]);
    }
  } else if (c.SamplesPerPixel == 3 && c.BitsAllocated == 8) {
    const Byte* r = plane(0);
    const Byte* g = r ? plane(1) : nullptr;
    const Byte* b = g ? plane(2) : nullptr;
    if (!b) return;
    if (!c.Allocate(Bitmap, px24RGB)) return;
    const bool ybr = c.PhotometricInterpretation == "YBR_FULL";
    for (int y = 0; y < h; ++y) {
      Byte* row = Bitmap.GetScanLine(y);
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + x;
        // Planes are stored in reverse order, which for YBR_FULL leaves the Cr, Cb, Y order the
        // conversion expects.
        row[3 * x] = b[i], row[3 * x + 1] = g[i], row[3 * x + 2] = r[i];
        if (ybr) YbrFullToBgr(row + 3 * x);
      }
    }
    return failIfShort();
  } else {
    return c.Progress.Fail(Format("DICOM: %d run-length samples of %d bits are not a layout this reader decodes",
                                  int(c.SamplesPerPixel), int(c.BitsAllocated)));
  }
  // This runs before the shortfall is reported, so the rows kept from a cut frame are windowed
  // too.
  ApplyDicomWindowAndInversion(c, Bitmap);
  failIfShort();
}
