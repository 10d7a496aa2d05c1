/*
 * Decodes one Targa image from the stream's position into a bitmap, the parameters and an optional
 * alpha mask. DecodeTarga first looks at the stream's end for the extension area, then returns to
 * the header, identification and colour map, where a preview stops. Otherwise each row passes from
 * the packet reader through ConvertRow and, if need be, MirrorRow before its alpha is copied to
 * the mask. Rows are read from where the colour map left the stream, so nothing may seek in
 * between.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/more/tga/tga.h"
#include "codecs/more/tga/tga_format.h"
#include "codecs/more/tga/tga_packets.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

struct TTgaPalette {
  TRGBA entries[256];
  bool has_alpha = false;

  // The 3-3-2 colour cube, for colour-mapped files whose map leaves entries out.
  TTgaPalette() {
    // The low two bits give blue, the next three green, the top three red: index 255 gives 252 for
    // all three, index 0 gives blue 60 and 28 for the others.
    for (int i = 0; i < 256; ++i)
      entries[i] = TRGBA{Byte((i & 3) * 64 + 60), Byte(((i >> 2) & 7) * 32 + 28), Byte((i >> 5) * 32 + 28), 255};
  }
};

// Reads the colour map into the palette from its first index on. Entries past 256 are
// read over; entry sizes without a colour layout are skipped whole.
bool ReadColorMap(TStreamReader& reader, const TTgaHeader& h, TTgaPalette& palette) {
  // Rounded up to whole bytes, so a 15-bit entry takes 2.
  const size_t entry_bytes = (size_t(h.map_entry_bits) + 7) / 8;
  std::vector<Byte> map;
  // The whole map is read even when its entries turn out unusable, because the pixels follow right
  // after it.
  if (!reader.Block(map, Int64(entry_bytes) * h.map_length)) return false;
  const bool known = h.map_entry_bits == 15 || h.map_entry_bits == 16 || h.map_entry_bits == 24 ||
                     h.map_entry_bits == 32;
  if (!known) return true;
  // A map of 10 entries from index 250 on fills 250 to 255 and drops the last 4.
  for (size_t i = 0; i < h.map_length && h.map_first + i < 256; ++i) {
    const Byte* e = map.data() + i * entry_bytes;
    TRGBA& out = palette.entries[h.map_first + i];
    if (entry_bytes == 2) {
      const TRGB c = TgaColorOf16(Word(e[0] | e[1] << 8));
      // Bit 15 of the word is not taken as alpha; such entries are opaque.
      out = TRGBA{c.b, c.g, c.r, 255};
    } else {
      out = TRGBA{e[0], e[1], e[2], entry_bytes == 4 ? e[3] : Byte(255)};
    }
  }
  palette.has_alpha = h.map_entry_bits == 32;
  return true;
}

// Describes the pixels as the file stores them, not as the bitmap holds them: 16-bit data is noted
// as three samples of 5 bits although its rows become 24-bit. A depth of 4 takes the default
// branch.
void SetSampleLayout(Byte depth, TIOParamsVals& p) {
  switch (depth) {
    case 1: p.fBitsPerSample = 1, p.fSamplesPerPixel = 1; break;
    case 8: p.fBitsPerSample = 8, p.fSamplesPerPixel = 1; break;
    case 16: p.fBitsPerSample = 5, p.fSamplesPerPixel = 3; break;
    case 24: p.fBitsPerSample = 8, p.fSamplesPerPixel = 3; break;
    case 32: p.fBitsPerSample = 8, p.fSamplesPerPixel = 4; break;
    default: p.fBitsPerSample = depth, p.fSamplesPerPixel = 1; break;
  }
}

// Turns one row of stored values into blue-green-red pixels (or bits) and alpha.
void ConvertRow(Byte depth, const Byte* in, int width, const TTgaPalette& palette, Byte* row, Byte* alpha) {
  // Alpha is written only where the data has it, so the caller's buffer must already hold 255 for
  // the other cases.
  switch (depth) {
    case 1: std::memcpy(row, in, (size_t(width) + 7) / 8); break;
    case 8:
      for (int x = 0; x < width; ++x) {
        // Grey images take this path too: their palette maps each index to itself in all three
        // channels.
        const TRGBA& c = palette.entries[in[x]];
        row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r;
        if (alpha && palette.has_alpha) alpha[x] = c.a;
      }
      break;
    case 16:
      for (int x = 0; x < width; ++x) reinterpret_cast<TRGB*>(row)[x] = TgaColorOf16(Word(in[2 * x] | in[2 * x + 1] << 8));
      break;
    // File and bitmap both hold blue, green, red, so the row is copied as it is.
    case 24: std::memcpy(row, in, size_t(width) * 3); break;
    case 32:
      for (int x = 0; x < width; ++x) {
        row[3 * x] = in[4 * x], row[3 * x + 1] = in[4 * x + 1], row[3 * x + 2] = in[4 * x + 2];
        if (alpha) alpha[x] = in[4 * x + 3];
      }
      break;
  }
}

void MirrorRow(Byte depth, Byte* row, Byte* alpha, int width) {
  if (depth == 1) {
    // Bits are set one by one in a zeroed copy, since reversing bytes would misplace them when the
    // width is no multiple of 8. At width 10, pixel 0 comes from pixel 9, bit 0x40 of byte 1.
    std::vector<Byte> bits((size_t(width) + 7) / 8, 0);
    for (int x = 0; x < width; ++x) {
      const int from = width - 1 - x;
      if (row[from >> 3] & (0x80 >> (from & 7))) bits[size_t(x) >> 3] |= Byte(0x80 >> (x & 7));
    }
    std::memcpy(row, bits.data(), bits.size());
    return;
  }
  std::reverse(reinterpret_cast<TRGB*>(row), reinterpret_cast<TRGB*>(row) + width);
  // Alpha turns with the colours, or it would belong to the opposite pixels.
  if (alpha) std::reverse(alpha, alpha + width);
}

bool AnyNonZero(const TPxMask& mask) {
  for (int y = 0; y < mask.Height(); ++y) {
    const Byte* row = mask.GetScanLine(y);
    if (std::any_of(row, row + mask.Width(), [](Byte a) { return a != 0; })) return true;
  }
  return false;
}

}  // namespace

void DecodeTarga(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                 Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha) {
  TStreamReader reader(Stream);
  // The image need not begin at offset 0; the extension offset is counted from here, while the
  // footer is sought at the stream's end.
  const Int64 start = reader.Position();
  TgaExtensionDefaults(IOParams);
  Byte footer[kTgaFooterSize];
  Cardinal extension = 0;
  // The size test keeps the footer from overlapping the header. A missing footer or an area that
  // cannot be read is no error: the defaults stay.
  if (reader.Size() - start >= kTgaHeaderSize + kTgaFooterSize && reader.Seek(reader.Size() - kTgaFooterSize) &&
      reader.Bytes(footer, kTgaFooterSize) && ParseTgaFooter(footer, extension) && extension != 0) {
    Byte area[kTgaExtensionSize];
    if (reader.Seek(start + extension) && reader.Bytes(area, kTgaExtensionSize)) ReadTgaExtension(area, IOParams);
  }

  Byte raw[kTgaHeaderSize];
  TTgaHeader h;
  // The search for the footer has moved the stream, so the header needs its own seek.
  if (!reader.Seek(start) || !reader.Bytes(raw, kTgaHeaderSize)) return Progress.Fail("TGA: the file ends inside its header");
  ParseTgaHeader(raw, h);
  IOParams.fTGA_XPos = h.x_origin;
  IOParams.fTGA_YPos = h.y_origin;
  const bool known_type = (h.image_type >= 1 && h.image_type <= 3) || (h.image_type >= 9 && h.image_type <= 11);
  const bool known_depth = h.depth == 1 || h.depth == 4 || h.depth == 8 || h.depth == 16 || h.depth == 24 ||
                           h.depth == 32;
  if (!known_type) return Progress.Fail(Format("TGA: image type %d is not a known one", int(h.image_type)));
  if (!known_depth) return Progress.Fail(Format("TGA: %d bits a pixel are not a known depth", int(h.depth)));
  if (h.width == 0 || h.height == 0)
    return Progress.Fail(Format("TGA: the dimensions (%d x %d) are impossible", int(h.width), int(h.height)));

  std::string id;
  if (!reader.Block(id, h.id_length)) return Progress.Fail("TGA: the file ends inside the image's identification");
  IOParams.fTGA_Descriptor = id;

  TTgaPalette palette;
  // A colour map takes precedence over the depth: 8-bit pixels are grey levels only without one.
  if (h.color_map_type == 1) {
    if (!ReadColorMap(reader, h, palette)) return Progress.Fail("TGA: the colour map is damaged or cut short");
    IOParams.FreeColorMap();
    for (int i = 0; i < std::min<int>(h.map_length, 256); ++i)
      IOParams.fColorMap.push_back(TRGB{palette.entries[i].b, palette.entries[i].g, palette.entries[i].r});
    IOParams.fTGA_GrayLevel = false;
  } else if (h.depth == 8) {
    for (int i = 0; i < 256; ++i) palette.entries[i] = TRGBA{Byte(i), Byte(i), Byte(i), 255};
    IOParams.fTGA_GrayLevel = true;
  } else if (h.depth == 1) {
    palette.entries[0] = TRGBA{0, 0, 0, 255};
    palette.entries[1] = TRGBA{255, 255, 255, 255};
  }
  IOParams.fTGA_Compressed = h.RunLength();

  const int width = h.width, height = h.height;
  IOParams.fWidth = width;
  IOParams.fHeight = height;
  IOParams.fOriginalWidth = width;
  IOParams.fOriginalHeight = height;
  // The header parsed here has no resolution, so the global defaults stand in.
  IOParams.SetDpiX(PxGlobalSettings().DefaultDPIX);
  IOParams.SetDpiY(PxGlobalSettings().DefaultDPIY);
  IOParams.SetImageCount(1);
  SetSampleLayout(h.depth, IOParams);
  // The parameters are complete at this point, and neither bitmap nor mask has been touched.
  if (Preview) return;

  // Four-bit pixels have no decoding: an empty picture would pass for the image.
  if (h.depth == 4) return Progress.Fail("TGA: four-bit pixels cannot be decoded");
  const TPxPixelFormat pf = h.depth == 1 ? px1g : px24RGB;
  const bool with_alpha = !IgnoreAlpha && (h.depth == 32 || h.map_entry_bits == 32);
  const Int64 image_bytes = (PixelFormatRowLen(pf, width) + (with_alpha ? width : 0)) * Int64(height);
  // A run packet of two bytes gives 128 pixels of three bytes; raw data at most three bytes a byte.
  const Int64 expansion = h.RunLength() ? 192 : 3;
  // An 18-byte header can claim 65535 x 65535 pixels, so the size is weighed against the bytes
  // left before any memory is taken.
  if (!FitsDecodeBudget(image_bytes, reader.Remaining(), expansion))
    return Progress.Fail(ExceedsFileReason("TGA", width, height));
  if (!Bitmap.Allocate(width, height, pf)) return Progress.Fail(NoMemoryReason("TGA", width, height));
  if (with_alpha) {
    if (!AlphaMask) AlphaMask = std::make_unique<TPxMask>();
    if (!AlphaMask->AllocateBits(width, height, 255)) return Progress.Fail(NoMemoryReason("TGA", width, height));
  } else {
    // A mask the caller passed in does not outlive an image decoded without alpha.
    AlphaMask.reset();
  }

  // One-bit rows are packed by the byte, not the pixel: 13 pixels are 2 units of 1 byte, whereas
  // at 16 bits they are 13 units of 2.
  const size_t unit = h.depth == 1 ? 1 : size_t(h.depth) / 8;
  const size_t units = h.depth == 1 ? (size_t(width) + 7) / 8 : size_t(width);
  std::vector<Byte> stored(units * unit);
  // Starts opaque for rows where ConvertRow writes no alpha, such as 24-bit pixels beside a 32-bit
  // colour map.
  std::vector<Byte> alpha_row(with_alpha ? size_t(width) : 0, 255);
  TTgaByteSource source(Stream);
  TTgaRowReader rows(source, unit, h.RunLength());
  const bool top_down = h.descriptor & kTgaTopDown;
  const Double step = 100.0 / height;
  bool complete = true;
  for (int i = 0; i < height && complete; ++i) {
    const int y = top_down ? i : height - 1 - i;
    // A row cut short is still converted and stored; the loop ends after it.
    complete = rows.Row(stored.data(), units);
    Byte* row = Bitmap.GetScanLine(y);
    Byte* alpha = with_alpha ? alpha_row.data() : nullptr;
    ConvertRow(h.depth, stored.data(), width, palette, row, alpha);
    if (h.descriptor & kTgaRightToLeft) MirrorRow(h.depth, row, alpha, width);
    if (alpha) std::memcpy(AlphaMask->GetScanLine(y), alpha, size_t(width));
    Progress.Report(Integer((i + 1) * step));
    if (Progress.Aborted()) return;
  }
  // This has to wait for the last row, as a single non-zero value anywhere keeps the mask.
  if (with_alpha && !AnyNonZero(*AlphaMask)) AlphaMask.reset();
  // Rows the data did not reach stay black: shown, but not reported as a whole image.
  if (!complete) Progress.Fail("TGA: the image data ends before the last row");
}
