#include <algorithm>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/pcx/pcx.h"
#include "codecs/more/pcx/pcx_header.h"
#include "codecs/more/pcx/pcx_rle.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

// The layouts of lines this reader turns into pixels.
enum class TPcxLayout { Bits1, Nibbles, Indexes, RgbPlanes, EgaPlanes, Unknown };

TPcxLayout LayoutOf(const TPcxHeader& h) {
  if (h.planes == 1 && h.bits == 1) return TPcxLayout::Bits1;
  if (h.planes == 1 && h.bits == 4) return TPcxLayout::Nibbles;
  if (h.planes == 1 && h.bits == 8) return TPcxLayout::Indexes;
  if (h.planes == 3 && h.bits == 8) return TPcxLayout::RgbPlanes;
  if (h.planes == 4 && h.bits == 1) return TPcxLayout::EgaPlanes;
  return TPcxLayout::Unknown;
}

// Bytes of one decoded line that the pixels of a row need, per plane.
size_t NeededLineBytes(TPcxLayout layout, int width) {
  switch (layout) {
    case TPcxLayout::Bits1:
    case TPcxLayout::EgaPlanes: return (size_t(width) + 7) / 8;
    case TPcxLayout::Nibbles: return (size_t(width) + 1) / 2;
    default: return size_t(width);
  }
}

// The pixels one line of the header's length holds.
Int64 PixelsInLine(TPcxLayout layout, Word bytes_per_line) {
  switch (layout) {
    case TPcxLayout::Bits1:
    case TPcxLayout::EgaPlanes: return Int64(bytes_per_line) * 8;
    case TPcxLayout::Nibbles: return Int64(bytes_per_line) * 2;
    default: return bytes_per_line;
  }
}

// The width the picture can have: a row wider than its lines hold has no data for the rest,
// so the picture is cut to the lines, as netpbm does.
int ShownWidth(const TPcxHeader& h, TPcxLayout layout) {
  if (layout == TPcxLayout::Unknown || h.bytes_per_line == 0) return h.Width();
  return int(std::min<Int64>(h.Width(), PixelsInLine(layout, h.bytes_per_line)));
}

void SetParams(const TPcxHeader& h, int width, const TRGB* palette256, TIOParamsVals& p) {
  p.fWidth = width;
  p.fHeight = h.Height();
  p.fOriginalWidth = width;
  p.fOriginalHeight = h.Height();
  p.SetImageCount(1);
  if (h.dpix == 0 || h.dpiy == 0) {
    p.SetDpiX(PxGlobalSettings().DefaultDPIX);
    p.SetDpiY(PxGlobalSettings().DefaultDPIY);
  } else {
    p.SetDpiX(h.dpix);
    p.SetDpiY(h.dpiy);
  }
  p.fBitsPerSample = h.bits;
  p.fSamplesPerPixel = h.planes;
  p.fPCX_Version = h.version;
  p.FreeColorMap();
  if (h.bits == 8 && h.planes == 1) {
    p.fColorMap.assign(palette256, palette256 + 256);
  } else if (h.bits == 1 && h.planes == 4) {
    p.fColorMap.assign(h.palette16, h.palette16 + 16);
    p.fBitsPerSample = 4;
    p.fSamplesPerPixel = 1;
  } else if (h.bits < 8) {
    p.fColorMap.assign(h.palette16, h.palette16 + std::min(16, 1 << h.bits));
  }
}

// Turns the decoded lines of one row into the container's row.
class TPcxRowBuilder {
 public:
  TPcxRowBuilder(const TPcxHeader& h, TPcxLayout layout, const TRGB* palette256, int width)
      : layout_(layout), palette256_(palette256), palette16_(h.palette16), width_(width),
        line_bytes_(std::max<size_t>(h.bytes_per_line, NeededLineBytes(layout, width))),
        bytes_per_line_(h.bytes_per_line), lines_(line_bytes_ * h.planes, 0) {}

  void Decode(TPcxLineDecoder& decoder, int planes, Byte* row) {
    // A line shorter than the row's pixels leaves their bytes 0 instead of reading on.
    for (int k = 0; k < planes; ++k) decoder.Next(lines_.data() + size_t(k) * line_bytes_, bytes_per_line_);
    const Byte* l = lines_.data();
    switch (layout_) {
      case TPcxLayout::Bits1: std::copy_n(l, (size_t(width_) + 7) / 8, row); break;
      case TPcxLayout::Indexes:
        for (int x = 0; x < width_; ++x) reinterpret_cast<TRGB*>(row)[x] = palette256_[l[x]];
        break;
      case TPcxLayout::Nibbles:
        for (int x = 0; x < width_; ++x) {
          const Byte b = l[x >> 1];
          reinterpret_cast<TRGB*>(row)[x] = palette16_[x & 1 ? b & 0x0F : b >> 4];
        }
        break;
      case TPcxLayout::RgbPlanes: {
        const Byte* r = l;
        const Byte* g = l + line_bytes_;
        const Byte* b = l + 2 * line_bytes_;
        for (int x = 0; x < width_; ++x) {
          row[3 * x] = b[x];
          row[3 * x + 1] = g[x];
          row[3 * x + 2] = r[x];
        }
        break;
      }
      case TPcxLayout::EgaPlanes:
        for (int x = 0; x < width_; ++x) {
          const size_t at = size_t(x) >> 3;
          const int shift = 7 - (x & 7);
          int index = 0;
          for (int k = 0; k < 4; ++k) index |= ((l[k * line_bytes_ + at] >> shift) & 1) << k;
          reinterpret_cast<TRGB*>(row)[x] = palette16_[index];
        }
        break;
      case TPcxLayout::Unknown: break;
    }
  }

 private:
  TPcxLayout layout_;
  const TRGB* palette256_;
  const TRGB* palette16_;
  int width_;
  size_t line_bytes_;
  size_t bytes_per_line_;
  std::vector<Byte> lines_;
};

}  // namespace

void DecodePcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, Integer BlockDim,
               TProgressRec& Progress, Boolean Preview) {
  TStreamReader reader(Stream);
  const Int64 start = reader.Position();
  // The block cannot hold more than the stream has left.
  const Int64 block = std::min<Int64>(std::max<Int64>(BlockDim, 0), reader.Remaining());
  Byte raw[kPcxHeaderSize];
  TPcxHeader h;
  if (block < kPcxHeaderSize || !reader.Bytes(raw, kPcxHeaderSize)) {
    Progress.Fail("PCX: the file ends inside its header");
    return;
  }
  if (!ParsePcxHeader(raw, h)) {
    Progress.Fail("PCX: the file does not start with a PCX header");
    return;
  }
  const int claimed = h.Width(), height = h.Height();
  const TPcxLayout layout = LayoutOf(h);
  if (claimed <= 0 || height <= 0) {
    Progress.Fail(Format("PCX: the dimensions (%d x %d) are impossible", claimed, height));
    return;
  }
  const int width = ShownWidth(h, layout);
  TRGB palette256[256] = {};
  if (h.planes == 1 && h.bits > 4) {
    Byte rgb[kPcxPaletteBytes];
    if (block < kPcxHeaderSize + kPcxPaletteBytes || !reader.Seek(start + block - kPcxPaletteBytes) ||
        !reader.Bytes(rgb, kPcxPaletteBytes) || !reader.Seek(start + kPcxHeaderSize)) {
      Progress.Fail("PCX: the file is too short for its 256-colour palette");
      return;
    }
    PcxPaletteFromFile(rgb, palette256, 256);
  }
  SetParams(h, width, palette256, IOParams);
  if (Preview) return;

  // Layouts without a decoding would come out as an empty picture reported as good.
  if (layout == TPcxLayout::Unknown || h.bytes_per_line == 0) {
    Progress.Fail(h.bytes_per_line == 0 ? std::string("PCX: the header gives no bytes per line")
                                        : Format("PCX: %d planes of %d bits are not a known layout", int(h.planes),
                                                 int(h.bits)));
    return;
  }
  const TPxPixelFormat pf = layout == TPcxLayout::Bits1 ? px1g : px24RGB;
  const Int64 row_bytes = PixelFormatRowLen(pf, width);
  // Each decoded line byte gives at most row_bytes / bytes_per_line bytes of the row, and a
  // run of two bytes gives 63 line bytes.
  const Int64 expansion = (h.encoding ? 32 : 1) *
                          std::max<Int64>(1, (row_bytes + h.bytes_per_line * h.planes - 1) /
                                                 (Int64(h.bytes_per_line) * h.planes));
  std::vector<Byte> data;
  if (!FitsDecodeBudget(row_bytes * height, block - kPcxHeaderSize, expansion)) {
    Progress.Fail(ExceedsFileReason("PCX", width, height));
    return;
  }
  if (!reader.Block(data, block - kPcxHeaderSize) || !Bitmap.Allocate(width, height, pf)) {
    Progress.Fail(NoMemoryReason("PCX", width, height));
    return;
  }
  TPcxLineDecoder decoder(data.data(), data.size(), h.encoding == 1);
  TPcxRowBuilder builder(h, layout, palette256, width);
  TRowProgress progress(Progress, height);
  // Rows past the end of the data stay black: the picture is shown, but not as whole.
  for (int y = 0; y < height && !decoder.Short(); ++y) {
    progress.Done(y);
    if (progress.Aborted()) return;
    builder.Decode(decoder, h.planes, Bitmap.GetScanLine(y));
  }
  if (width < claimed)
    Progress.Fail(Format("PCX: the header claims %d pixels a row, but its lines of %d bytes hold %d: the picture is cut "
                         "to them",
                         claimed, int(h.bytes_per_line), width));
  if (decoder.Short()) Progress.Fail("PCX: the image data ends before the last row");
}
