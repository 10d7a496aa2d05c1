/*
 * Encodes a bitmap as a Targa stream: header, identification text, optional colour map, rows from
 * the top down, then extension area and footer. The output depth is chosen first, because the
 * source conversion, the header fields and the row buffers all follow from it. Refusals and failed
 * conversions abort through Progress before a byte is written; a failed write returns at once,
 * leaving what has already gone out.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/more/tga/tga.h"
#include "codecs/more/tga/tga_format.h"
#include "codecs/more/tga/tga_packets.h"
#include "platform/pximage/bilevel.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/quantizer.h"

namespace {

// The depth written, and what that changes in the parameters.
int ChooseDepth(TIOParamsVals& p, bool with_mask) {
  if (p.fSamplesPerPixel == 1) {
    if (p.fBitsPerSample == 1) {
      // The flag is cleared in the caller's own parameters, so they tell how the rows were really
      // written.
      p.fTGA_Compressed = false;
      return 1;
    }
    // Four-bit pixels are read by too few programs (this one included): their colours go
    // into eight-bit indexes.
    if (p.fBitsPerSample == 4) {
      p.fTGA_Compressed = false;
      return 4;
    }
    if (p.fBitsPerSample == 8) return 8;
    // Zero means no depth fits, and EncodeTarga aborts on it.
    return 0;
  }
  // A mask counts only here: single-sample output has already returned above without looking at
  // it.
  if (with_mask) {
    p.fTGA_Compressed = false;
    return 32;
  }
  return 24;
}

// The rows as the output needs them: bits for one-bit output, else blue-green-red.
const TPxBitmap* SourceFor(int depth, const TPxBitmap& bitmap, TPxBitmap& copy) {
  if (depth == 1) {
    if (bitmap.PixelFormat() == px1g) return &bitmap;
    // The two-colour copy is tried first, and the general conversion fills the same bitmap when
    // that declines. The result may point at copy, so copy must live as long as the rows are read.
    TPxTwoColors colors;
    if (PxTwoColorCopy(bitmap, copy, colors)) return &copy;
    return PxConvertBitmap(bitmap, copy, px1g) ? &copy : nullptr;
  }
  if (bitmap.PixelFormat() == px24RGB) return &bitmap;
  return PxConvertBitmap(bitmap, copy, px24RGB) ? &copy : nullptr;
}

}  // namespace

void EncodeTarga(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                 const TPxMask* AlphaMask) {
  if (RefuseEmptyImage(Bitmap, Progress, "TGA")) return;
  // Anything else would leave a file of a header alone, reported as written.
  if ((Bitmap.PixelFormat() != px24RGB && Bitmap.PixelFormat() != px1g) || Bitmap.Width() <= 0 ||
      Bitmap.Height() <= 0)
    return Progress.Abort();
  const int depth = ChooseDepth(IOParams, AlphaMask != nullptr);
  if (depth == 0) return Progress.Abort();
  TPxBitmap copy;
  const TPxBitmap* source = SourceFor(depth, Bitmap, copy);
  if (!source) return Progress.Abort();
  const int width = source->Width(), height = source->Height();
  // The footer's offset counts from here, so an image written into the middle of a stream still
  // gets a correct one.
  const Int64 start = Stream.Position();

  std::optional<TPxQuantizer> quantizer;
  TRGB palette[256] = {};
  const bool gray = depth == 8 && IOParams.fTGA_GrayLevel;
  const int map_entries = depth == 4 ? 16 : 256;
  if (depth == 4 || depth == 8) {
    // The palette has to be ready before the header goes out, since the colour map is written
    // ahead of the rows.
    quantizer.emplace(*source, palette, map_entries);
    IOParams.fColorMap.assign(palette, palette + map_entries);
  }
  const bool rle = IOParams.fTGA_Compressed && (depth == 8 || depth == 24);

  TTgaHeader h;
  // With the closing zero byte the text takes at most 255 bytes, the largest length the one-byte
  // field can hold.
  std::string id = IOParams.fTGA_Descriptor.substr(0, 254);
  h.id_length = Byte(id.size() + 1);
  if (depth == 1 || gray) {
    h.image_type = rle ? 11 : 3;
  } else if (depth == 4 || depth == 8) {
    h.color_map_type = 1;
    h.image_type = rle ? 9 : 1;
    h.map_length = Word(map_entries);
    h.map_entry_bits = 24;
  } else {
    h.image_type = rle ? 10 : 2;
  }
  h.x_origin = Word(IOParams.fTGA_XPos);
  h.y_origin = Word(IOParams.fTGA_YPos);
  h.width = Word(width);
  h.height = Word(height);
  // Four-bit output stores a whole byte per index, so the header says 8 while the map keeps its 16
  // entries.
  h.depth = Byte(depth == 4 ? 8 : depth);
  // The low bits of the descriptor count the alpha bits per pixel, hence the 8 for masked output.
  h.descriptor = depth == 32 ? kTgaTopDown | 8 : kTgaTopDown;
  Byte raw[kTgaHeaderSize];
  BuildTgaHeader(h, raw);
  id.push_back('\0');
  if (!SafeStreamWrite(Stream, Progress, raw, kTgaHeaderSize) ||
      !SafeStreamWrite(Stream, Progress, id.data(), Int64(id.size())))
    return;
  if (h.color_map_type == 1 && !SafeStreamWrite(Stream, Progress, palette, Int64(sizeof(TRGB)) * map_entries))
    return;

  const size_t unit = depth == 1 ? 1 : depth == 32 ? 4 : depth == 24 ? 3 : 1;
  // A row 10 pixels wide is (10 + 7) / 8 = 2 units of one byte at depth 1, and 10 units of three
  // bytes at depth 24.
  const size_t units = depth == 1 ? (size_t(width) + 7) / 8 : size_t(width);
  std::vector<Byte> values(units * unit);
  // Leaves room for a packet byte before every unit: 100 pixels of three bytes reserve 400.
  std::vector<Byte> packed(rle ? units * (unit + 1) : 0);
  const TPxGlobalSettings& settings = PxGlobalSettings();
  Byte gray_of[256];
  // The coefficients are percentages. With 30, 59 and 11, an entry of red 200, green 100 and blue
  // 50 gives 12450 / 100, stored as 124.
  for (int i = 0; i < 256; ++i)
    gray_of[i] = Byte((settings.RedToGrayCoef * palette[i].r + settings.GreenToGrayCoef * palette[i].g +
                       settings.BlueToGrayCoef * palette[i].b) / 100);
  for (int y = 0; y < height; ++y) {
    const Byte* row = source->GetScanLine(y);
    const Byte* out = row;
    if (depth == 4 || depth == 8) {
      // At these depths values holds exactly width bytes, so the gray pass below replaces each
      // index of the row and nothing else.
      quantizer->MapRow(row, values.data(), width);
      if (gray)
        for (Byte& v : values) v = gray_of[v];
      out = values.data();
    } else if (depth == 32) {
      // The mask must have a scan line for each row, with at least width bytes in it.
      const Byte* alpha = AlphaMask->GetScanLine(y);
      for (int x = 0; x < width; ++x) {
        values[4 * x] = row[3 * x], values[4 * x + 1] = row[3 * x + 1], values[4 * x + 2] = row[3 * x + 2];
        values[4 * x + 3] = alpha[x];
      }
      out = values.data();
    }
    Int64 bytes = Int64(units * unit);
    if (rle) {
      // Each row is packed by itself, so no packet runs across a row boundary.
      bytes = Int64(PackTgaRow(packed.data(), out, units, unit));
      out = packed.data();
    }
    if (!SafeStreamWrite(Stream, Progress, out, bytes)) return;
    Progress.Report(Integer((y + 1) * 100.0 / height));
    if (Progress.Aborted()) return;
  }

  Byte area[kTgaExtensionSize];
  BuildTgaExtension(IOParams, area);
  Byte footer[kTgaFooterSize];
  // The extension area's offset is the position before it is written, so the footer must be built
  // ahead of the writes below.
  BuildTgaFooter(Cardinal(Stream.Position() - start), footer);
  SafeStreamWrite(Stream, Progress, area, kTgaExtensionSize) && SafeStreamWrite(Stream, Progress, footer, kTgaFooterSize);
}
