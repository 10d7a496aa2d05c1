/*
 * Writes an icon file holding one resampled copy of the bitmap for each requested size. EncodeIco
 * first writes the head and a zeroed directory to reserve their place, because image sizes and
 * offsets are known only once each image is out; it then seeks back to fill the directory in and
 * returns to the end. TIcoImageWriter converts each copy to a format its depth can be stored from
 * and writes header, palette, colour rows and AND rows in that order. A failure or abort while
 * images are being written ends the call with the directory still zeroed.
 */
#include <algorithm>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/more/bmp/bmp_format.h"
#include "codecs/common/le_bytes.h"
#include "codecs/more/ico/ico.h"
#include "codecs/more/ico/ico_format.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/quantizer.h"
#include "platform/pximage/resample.h"

namespace {

// The directory holds each side in one byte, 0 standing for 256.
constexpr Integer kLargestSide = 256;

// A requested depth of 1, 4, 8 or 32 stands, and others, such as 16, become 24. Zero derives the
// depth from the parameters: 3 samples of 8 bits give 24, and unlisted combinations 8.
int DepthOf(Integer bit_count, const TIOParamsVals& params) {
  switch (bit_count) {
    case 1: return 1;
    case 4: return 4;
    case 8: return 8;
    case 32: return 32;
    case 0: {
      const Integer spp = params.SamplesPerPixel(), bps = params.BitsPerSample();
      if (spp == 3 && bps == 8) return 24;
      if (spp == 4 && bps == 8) return 32;
      if (spp == 1 && bps == 1) return 1;
      if (spp == 1 && bps == 4) return 4;
      return 8;
    }
    default: return 24;
  }
}

// Whether every pixel of a palette image indexes one of the first count entries.
bool IndicesBelow(const TPxBitmap& bitmap, int count) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const Byte* line = bitmap.GetScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      if (line[x] >= count) return false;
  }
  return true;
}

struct TIcoWritten {
  int width = 0, height = 0, depth = 0;
  Int64 offset = 0, size = 0;
};

class TIcoImageWriter {
 public:
  TIcoImageWriter(TStream& stream, TIOParamsVals& params, TProgressRec& progress)
      : stream_(stream), params_(params), progress_(progress) {}

  // Writes the resampled copy at a depth; False when the abort flag is set.
  bool Write(TPxBitmap& copy, int depth, TIcoWritten& out) {
    // Must come first: it may replace the copy, and the rows and alpha below are taken from the
    // result.
    if (!Prepare(copy, depth)) return false;
    const int w = copy.Width(), h = copy.Height();
    out.offset = stream_.Position();
    std::vector<Byte> palette;
    std::vector<std::vector<Byte>> rows;  // stored order: bottom row first
    Int64 image_size = 0;
    const Int64 and_row = IcoMaskRowLength(w);
    switch (depth) {
      case 1:
        // Stored as blue, green, red and a zero byte: index 0 is black and 1 white, matching the
        // container's bits so that the rows can be copied unchanged.
        palette = {0, 0, 0, 0, 255, 255, 255, 0};
        image_size = h * IcoRowLength(w, 1) + Int64(w) * h / 8;
        CopyRows(copy, IcoRowLength(w, 1), rows);
        break;
      case 4:
      case 8:
        image_size = Int64(w) * h / 8 + h * IcoRowLength(w, depth);
        IndexedRows(copy, depth, palette, rows);
        break;
      // Depths 24 and 32 leave image_size at 0, which an uncompressed bitmap header allows.
      case 24: CopyRows(copy, IcoRowLength(w, 24), rows); break;
      default: AlphaRows(copy, rows); break;
    }
    std::vector<Byte> header(size_t(kIcoInfoHeaderSize), 0);
    PokeLE32(&header[0], Cardinal(kIcoInfoHeaderSize));
    PokeLE32(&header[4], Cardinal(w));
    // The height counts colour rows and AND rows, so a 32-pixel image stores 64.
    PokeLE32(&header[8], Cardinal(h * 2));
    PokeLE16(&header[12], 1);
    PokeLE16(&header[14], Word(depth));
    PokeLE32(&header[20], Cardinal(image_size));
    PokeLE32(&header[24], Cardinal(BmpDpiToPpm(params_.DpiX())));
    PokeLE32(&header[28], Cardinal(BmpDpiToPpm(params_.DpiY())));
    // Written only now because quantizing in IndexedRows produces the palette, which has to
    // precede the rows.
    if (!Put(header) || !Put(palette)) return false;
    for (const auto& row : rows)
      if (!Put(row)) return false;
    std::vector<Byte> mask_row(static_cast<size_t>(and_row));
    const TPxBitmap* alpha = copy.AlphaChannelIfAny();
    for (int y = h - 1; y >= 0; --y) {
      std::fill(mask_row.begin(), mask_row.end(), Byte(0));
      if (alpha) {
        const Byte* a = alpha->GetScanLine(y);
        // An alpha below 255 sets the AND bit, from the top bit down: x = 10 sets 0x20 in byte 1.
        // Depth 32 keeps the partial values in its alpha bytes as well.
        for (int x = 0; x < w; ++x)
          if (a[x] < 255) mask_row[size_t(x) >> 3] |= Byte(0x80 >> (x & 7));
      }
      if (!Put(mask_row)) return false;
    }
    out.width = w;
    out.height = h;
    out.depth = depth;
    // Covers the header too: 32 x 32 at 4 bits is 40 + 64 + 512 + 128 = 744 bytes.
    out.size = stream_.Position() - out.offset;
    return true;
  }

 private:
  // Brings the copy to a pixel format the depth is written from: 1-bit for one bit, a
  // palette image whose indices fit, else 24-bit colour.
  bool Prepare(TPxBitmap& copy, int depth) {
    // Depth 4 keeps a palette only if no pixel uses index 16 or above; otherwise the copy turns to
    // 24-bit colour and IndexedRows quantizes it.
    TPxPixelFormat want = px24RGB;
    if (depth == 1) want = px1g;
    else if (copy.PixelFormat() == px8p && (depth == 8 || (depth == 4 && IndicesBelow(copy, 16)))) want = px8p;
    if (copy.PixelFormat() == want) return true;
    TPxBitmap converted;
    if (!PxConvertBitmap(copy, converted, want)) {
      progress_.Abort();
      return false;
    }
    copy = std::move(converted);
    return true;
  }

  static void CopyRows(const TPxBitmap& copy, Int64 length, std::vector<std::vector<Byte>>& rows) {
    for (int y = copy.Height() - 1; y >= 0; --y) {
      const Byte* line = copy.GetScanLine(y);
      rows.emplace_back(line, line + length);
    }
  }

  static void AlphaRows(const TPxBitmap& copy, std::vector<std::vector<Byte>>& rows) {
    const TPxBitmap* alpha = copy.AlphaChannelIfAny();
    for (int y = copy.Height() - 1; y >= 0; --y) {
      const TRGB* line = reinterpret_cast<const TRGB*>(copy.GetScanLine(y));
      const Byte* a = alpha ? alpha->GetScanLine(y) : nullptr;
      std::vector<Byte>& row = rows.emplace_back(size_t(copy.Width()) * 4);
      for (int x = 0; x < copy.Width(); ++x) {
        row[size_t(x) * 4] = line[x].b;
        row[size_t(x) * 4 + 1] = line[x].g;
        row[size_t(x) * 4 + 2] = line[x].r;
        row[size_t(x) * 4 + 3] = a ? a[x] : 255;
      }
    }
  }

  void IndexedRows(const TPxBitmap& copy, int depth, std::vector<Byte>& palette,
                   std::vector<std::vector<Byte>>& rows) {
    const int w = copy.Width();
    const int entries = 1 << depth;
    std::vector<TRGB> colours(static_cast<size_t>(entries));
    std::vector<Byte> indices(static_cast<size_t>(w));
    if (copy.PixelFormat() == px8p) {
      // The copy's own indices are kept, so transparent pixels are marked only by the AND rows.
      for (int i = 0; i < entries; ++i) colours[size_t(i)] = copy.GetPalette(i);
      for (int y = copy.Height() - 1; y >= 0; --y) {
        const Byte* line = copy.GetScanLine(y);
        rows.push_back(PackIndices(std::vector<Byte>(line, line + w), depth));
      }
    } else {
      // Index 0 is kept black for the transparent pixels; the picture gets the others.
      const TPxQuantizer quantizer(copy, colours.data() + 1, entries - 1);
      const TPxBitmap* alpha = copy.AlphaChannelIfAny();
      for (int y = copy.Height() - 1; y >= 0; --y) {
        quantizer.MapRow(copy.GetScanLine(y), indices.data(), w);
        const Byte* a = alpha ? alpha->GetScanLine(y) : nullptr;
        // At depth 4 the quantizer has 15 colours, so its 0 to 14 become 1 to 15; at depth 8 the
        // highest is 254 + 1 = 255, which still fits a byte.
        for (int x = 0; x < w; ++x) indices[size_t(x)] = (a && a[x] != 255) ? 0 : Byte(indices[size_t(x)] + 1);
        rows.push_back(PackIndices(indices, depth));
      }
    }
    // Each indexed image replaces the map, so the last one written leaves its palette here.
    params_.fColorMap = colours;
    for (const TRGB& c : colours) palette.insert(palette.end(), {c.b, c.g, c.r, 0});
  }

  static std::vector<Byte> PackIndices(const std::vector<Byte>& indices, int depth) {
    std::vector<Byte> row(size_t(IcoRowLength(Int64(indices.size()), depth)), 0);
    if (depth == 8) {
      std::copy(indices.begin(), indices.end(), row.begin());
      return row;
    }
    // Even x fills the high half of a byte: indices 3, 10, 5 pack to 0x3A, 0x50 and two padding
    // bytes.
    for (size_t x = 0; x < indices.size(); ++x)
      row[x >> 1] |= (x & 1) ? Byte(indices[x] & 15) : Byte(indices[x] << 4);
    return row;
  }

  bool Put(const std::vector<Byte>& bytes) {
    return SafeStreamWrite(stream_, progress_, bytes.data(), Int64(bytes.size()));
  }

  TStream& stream_;
  TIOParamsVals& params_;
  TProgressRec& progress_;
};

}  // namespace

void EncodeIco(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               std::span<const TIOICOSize> Sizes, std::span<const Integer> BitCounts) {
  // Sides the directory cannot hold would be written as other sizes than the images'.
  const bool sizes_fit = std::all_of(Sizes.begin(), Sizes.end(), [](const TIOICOSize& s) {
    return s.Width >= 1 && s.Width <= kLargestSide && s.Height >= 1 && s.Height <= kLargestSide;
  });
  if (RefuseEmptyImage(Bitmap, Progress, "ICO")) return;
  // Checked before the first write; the count has to fit the head's 16-bit word.
  if (Sizes.empty() || Sizes.size() > 0xFFFF || !sizes_fit) {
    Progress.Abort();
    return;
  }
  const Int64 start = Stream.Position();
  const size_t count = Sizes.size();
  std::vector<Byte> head(size_t(kIcoHeadSize), 0);
  PokeLE16(&head[2], kIcoTypeIcon);
  PokeLE16(&head[4], Word(count));
  std::vector<Byte> directory(count * size_t(kIcoEntrySize), 0);
  if (!SafeStreamWrite(Stream, Progress, head.data(), Int64(head.size()))) return;
  const Int64 directory_at = Stream.Position();
  if (!SafeStreamWrite(Stream, Progress, directory.data(), Int64(directory.size()))) return;

  IOParams.FreeColorMap();
  if (Bitmap.PixelFormat() != px24RGB) {
    IOParams.SetBitsPerSample(1);
    IOParams.SetSamplesPerPixel(1);
  }
  Progress.per1 = 100.0 / Double(count);
  // One-bit pixels cannot hold blended values, so they are resampled without a filter.
  const TResampleFilter filter = Bitmap.PixelFormat() == px1g ? rfNone : PxGlobalSettings().DefaultResampleFilter;
  TIcoImageWriter writer(Stream, IOParams, Progress);
  std::vector<TIcoWritten> written(count);
  for (size_t i = 0; i < count; ++i) {
    Progress.Report(Integer(Round(Double(i) * Progress.per1)));
    if (Progress.Aborted()) return;
    TPxBitmap copy;
    // Each size is made from the source, not from the previous copy, so losses do not add up.
    if (!ResampleBitmap(Bitmap, copy, Sizes[i].Width, Sizes[i].Height, filter)) {
      Progress.Abort();
      return;
    }
    // Sizes without a matching bit count get 0, for which DepthOf consults the parameters.
    const Integer bit_count = i < BitCounts.size() ? BitCounts[i] : 0;
    if (!writer.Write(copy, DepthOf(bit_count, IOParams), written[i])) return;
  }

  for (size_t i = 0; i < count; ++i) {
    Byte* e = &directory[i * size_t(kIcoEntrySize)];
    const TIcoWritten& w = written[i];
    // A side of 256 wraps to 0, the value that stands for 256.
    e[0] = Byte(w.width);
    e[1] = Byte(w.height);
    if (w.depth >= 24) {
      PokeLE16(e + 4, 1);
      PokeLE16(e + 6, Word(w.depth));
    } else {
      // 256 colours do not fit a byte, so depth 8 stores 255, from which IcoDepthOfColorCount
      // still gets 8.
      e[2] = Byte(std::min(1 << w.depth, 255));
    }
    PokeLE32(e + 8, Cardinal(w.size));
    // Offsets count from the start of the icon, which need not be the stream's start.
    PokeLE32(e + 12, Cardinal(w.offset - start));
  }
  // Kept so that the stream ends up after the last image, not after the rewritten directory.
  const Int64 end = Stream.Position();
  Stream.Seek(directory_at, soBeginning);
  if (!SafeStreamWrite(Stream, Progress, directory.data(), Int64(directory.size()))) return;
  Stream.Seek(end, soBeginning);
}
