#include <optional>
#include <utility>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/more/pcx/pcx.h"
#include "codecs/more/pcx/pcx_header.h"
#include "codecs/more/pcx/pcx_rle.h"
#include "platform/pximage/bilevel.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/quantizer.h"

namespace {

// The output depth the parameters ask for.
int OutputDepth(TIOParamsVals& p) {
  if (p.fSamplesPerPixel > 3) p.fSamplesPerPixel = 3;
  return p.fBitsPerSample == 1 ? 1 : p.fBitsPerSample * p.fSamplesPerPixel;
}

// The picture as the depth needs it: the caller's bitmap when it already fits, else a copy.
const TPxBitmap* SourceFor(int depth, const TPxBitmap& bitmap, TPxBitmap& copy, TPcxHeader& h) {
  if (depth == 1) {
    h.palette16[1] = TRGB{255, 255, 255};
    if (bitmap.PixelFormat() == px1g) return &bitmap;
    TPxTwoColors colors;
    if (PxTwoColorCopy(bitmap, copy, colors)) {
      // Readers that take a set bit as white (this one too) and readers that look the bit
      // up in the palette agree only when bit 1 is the lighter colour.
      if (PxGrayOf(colors.color0.r, colors.color0.g, colors.color0.b) >
          PxGrayOf(colors.color1.r, colors.color1.g, colors.color1.b)) {
        PxInvert1Bit(copy);
        std::swap(colors.color0, colors.color1);
      }
      h.palette16[0] = colors.color0;
      h.palette16[1] = colors.color1;
      return &copy;
    }
    return PxConvertBitmap(bitmap, copy, px1g) ? &copy : nullptr;
  }
  if (bitmap.PixelFormat() == px24RGB) return &bitmap;
  return PxConvertBitmap(bitmap, copy, px24RGB) ? &copy : nullptr;
}

// Collects a row's encoded lines and hands them to the stream in one write.
class TPcxRowWriter {
 public:
  TPcxRowWriter(TStream& stream, TProgressRec& progress, bool rle, size_t bytes_per_line)
      : stream_(stream), progress_(progress), rle_(rle), bpl_(bytes_per_line), out_(4 * bytes_per_line + 8) {}

  // One line of n source bytes taken stride apart; raw lines are padded to the header's length.
  void Line(const Byte* src, size_t n, size_t stride) {
    if (out_.size() < used_ + 2 * bpl_ + 2) out_.resize(used_ + 2 * bpl_ + 2);
    Byte* dst = out_.data() + used_;
    if (rle_) {
      used_ += PackPcxLine(dst, src, n, stride);
      return;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = src[i * stride];
    for (size_t i = n; i < bpl_; ++i) dst[i] = 0;
    used_ += bpl_;
  }
  bool Flush() {
    const bool ok = SafeStreamWrite(stream_, progress_, out_.data(), Int64(used_));
    used_ = 0;
    return ok;
  }

 private:
  TStream& stream_;
  TProgressRec& progress_;
  bool rle_;
  size_t bpl_;
  std::vector<Byte> out_;
  size_t used_ = 0;
};

}  // namespace

void EncodePcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  if (RefuseEmptyImage(Bitmap, Progress, "PCX")) return;
  const int depth = OutputDepth(IOParams);
  // Other depths have no line layout: a header with no rows would pass for an image.
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) {
    Progress.Abort();
    return;
  }
  TPcxHeader h;
  TPxBitmap copy;
  const TPxBitmap* source = SourceFor(depth, Bitmap, copy, h);
  if (!source || source->Width() <= 0 || source->Height() <= 0) {
    Progress.Abort();
    return;
  }
  const int width = source->Width(), height = source->Height();
  std::optional<TPxQuantizer> quantizer;
  TRGB palette256[256] = {};
  if (depth == 4) quantizer.emplace(*source, h.palette16, 16);
  if (depth == 8) quantizer.emplace(*source, palette256, 256);

  h.version = Byte(IOParams.fPCX_Version);
  h.encoding = IOParams.fPCX_Compression == ioPCX_UNCOMPRESSED ? 0 : 1;
  h.xmax = Word(width - 1);
  h.ymax = Word(height - 1);
  h.dpix = Word(IOParams.fDpiX);
  h.dpiy = Word(IOParams.fDpiY);
  size_t n = 0;  // source bytes of one line
  switch (depth) {
    case 1: h.bits = 1, h.planes = 1, n = (size_t(width) + 7) / 8; break;
    case 4: h.bits = 4, h.planes = 1, n = (size_t(width) + 1) / 2; break;
    case 8: h.bits = 8, h.planes = 1, n = size_t(width); break;
    default: h.bits = 8, h.planes = 3, n = size_t(width), h.palette_info = 0; break;
  }
  h.bytes_per_line = Word(n + (n & 1));
  Byte raw[kPcxHeaderSize];
  BuildPcxHeader(h, raw);
  if (!SafeStreamWrite(Stream, Progress, raw, kPcxHeaderSize)) return;

  TPcxRowWriter writer(Stream, Progress, h.encoding == 1, h.bytes_per_line);
  std::vector<Byte> indexes(depth == 4 || depth == 8 ? size_t(width) + 1 : 0);
  std::vector<Byte> nibbles(depth == 4 ? n : 0);
  Progress.per1 = 100.0 / height;
  for (int y = 0; y < height; ++y) {
    Progress.Report(Integer(Round(y * Progress.per1)));
    if (Progress.Aborted()) return;
    const Byte* row = source->GetScanLine(y);
    switch (depth) {
      case 1: writer.Line(row, n, 1); break;
      case 4:
        quantizer->MapRow(row, indexes.data(), width);
        indexes[size_t(width)] = 0;
        for (size_t i = 0; i < n; ++i) nibbles[i] = Byte(indexes[2 * i] << 4 | indexes[2 * i + 1]);
        writer.Line(nibbles.data(), n, 1);
        break;
      case 8:
        quantizer->MapRow(row, indexes.data(), width);
        writer.Line(indexes.data(), n, 1);
        break;
      default:
        for (int channel : {2, 1, 0}) writer.Line(row + channel, n, 3);
        break;
    }
    if (!writer.Flush()) return;
  }
  if (depth == 8) {
    Byte tail[1 + kPcxPaletteBytes];
    tail[0] = kPcxPaletteMark;
    PcxPaletteToFile(palette256, tail + 1, 256);
    SafeStreamWrite(Stream, Progress, tail, sizeof tail);
  }
}
