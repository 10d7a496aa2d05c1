/*
 * Turns the strips or tiles of one page into bitmap and mask rows. MakeTiffBlockGrid settles which
 * offset and count lists apply and how the blocks lie on the page; DecodeTiffBlocks then walks the
 * blocks, loads each plane's bytes through TTiffPage::ReadData and hands one row decoder per plane
 * to TBlockRows. There the predictor is undone, planes are woven together and the page's converter
 * writes the pixels. Errors go into the page's Progress, which the loops test between blocks and
 * rows, so rows stored before a failure stay in the bitmap.
 */
#include <algorithm>
#include <cstring>

#include "codecs/photo/tiff/tiff_page.h"
#include "codecs/photo/tiff/tiff_predictor.h"
#include "codecs/photo/tiff/tiff_row_decoder.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "platform/core/text.h"

namespace {

// Uncompressed strips are read this many bytes at a time, so a page stored as one strip
// never needs a second copy of itself in memory.
constexpr size_t kUncompressedChunk = size_t(1) << 20;
// ReadData fails the page once the bytes asked for exceed this many times the stream's size plus 1
// MiB. For a 10 MiB file that is 41 MiB, so blocks that share data are accepted up to there.
constexpr Int64 kTiffMostRereads = 4;

// Answers 0 for a format not listed, which the callers take as one bit per pixel: the row buffer
// is then sized in bits and Place copies bits instead of bytes.
Integer BytesPerPixel(TPxPixelFormat pf) {
  switch (pf) {
    case px8p: case px8g: return 1;
    case px16g: return 2;
    case px24RGB: return 3;
    case pxCMYK: return 4;
    case px48RGB: return 6;
    default: return 0;
  }
}

// Count bits from src (from its first bit) to dst starting at bit dst_bit.
void CopyBits(const Byte* src, Byte* dst, Integer dst_bit, Integer count) {
  // A start on a byte boundary lets whole bytes be copied and leaves under 8 bits for the loop.
  // With dst_bit 16 and count 13, one byte goes to dst[2] and five bits to the top of dst[3],
  // whose low three bits keep their value.
  if (dst_bit % 8 == 0) {
    const Integer whole = count / 8;
    std::memcpy(dst + dst_bit / 8, src, size_t(whole));
    for (Integer i = whole * 8; i < count; ++i) {
      const Integer b = dst_bit + i;
      const Byte bit = Byte((src[i / 8] >> (7 - i % 8)) & 1);
      dst[b / 8] = Byte((dst[b / 8] & ~(0x80 >> (b % 8))) | (bit << (7 - b % 8)));
    }
    return;
  }
  for (Integer i = 0; i < count; ++i) {
    // Bits count from the most significant end. With dst_bit 5 and i 4, b is 9: the bit (src[0] >>
    // 3) & 1 lands under mask 0x40 of dst[1], and the neighbouring bits are preserved.
    const Integer b = dst_bit + i;
    const Byte bit = Byte((src[i / 8] >> (7 - i % 8)) & 1);
    dst[b / 8] = Byte((dst[b / 8] & ~(0x80 >> (b % 8))) | (bit << (7 - b % 8)));
  }
}

// Rows of one block: one decoder per plane. Plane rows are woven into chunky rows so that
// every layout serves both storage forms.
class TBlockRows {
 public:
  TBlockRows(TTiffPage& page, Integer width) : page_(page), width_(width) {
    const TTIFFVars& v = page.Vars;
    planes_ = page.Grid.Planes;
    predictor_ = TiffPredictorApplies(v);
    sample_bytes_ = TiffDecodedSampleBytes(v.BitsPerSample);
    if (planes_ > 1) woven_.assign(size_t(width) * size_t(planes_) * size_t(sample_bytes_) + 8, 0);
    const Integer bpp = BytesPerPixel(page.Bitmap.PixelFormat());
    row_.assign(bpp ? size_t(width) * size_t(bpp) + 8 : size_t(width) / 8 + 8, 0);
    if (page.Mask) mask_row_.assign(size_t(width), 255);
  }

  // The block's rows start at column x of the page.
  void Begin(Integer block, Integer x) {
    block_ = block;
    x_ = x;
    // The converter writes width_ pixels, so it may write into the bitmap itself only when the
    // block is exactly as wide as the page. A tile wider than the page takes the side buffer even
    // at column 0, or it would run past the line's end.
    direct_ = x == 0 && width_ == page_.Width();
  }

  // Rows first_row .. first_row + rows - 1 of the page from the decoders (one per plane).
  void Store(std::vector<std::unique_ptr<TTiffRowDecoder>>& decoders, Integer first_row, Integer rows) {
    const TTIFFVars& v = page_.Vars;
    const bool big_endian = !v.intel;
    std::vector<Byte*> plane_rows(static_cast<size_t>(planes_));
    for (Integer r = 0; r < rows; ++r) {
      // A bilevel block whose input is used up ends quietly, leaving its remaining rows as they
      // were. In the other layouts a missing row makes Next() answer null, which fails the page.
      if (page_.Layout == TTiffLayout::Bilevel && decoders[0]->InputUsedUp()) return;
      for (Integer p = 0; p < planes_; ++p) {
        plane_rows[size_t(p)] = decoders[size_t(p)]->Next();
        if (!plane_rows[size_t(p)]) {
          page_.Progress.Fail(Format("TIFF: %s %d is truncated or damaged: it ends before its rows do",
                                     page_.Grid.Tiled ? "tile" : "strip", block_));
          return;
        }
      }
      Byte* row = plane_rows[0];
      if (planes_ > 1) {
        const size_t sb = size_t(sample_bytes_), step = size_t(planes_) * sb;
        for (Integer p = 0; p < planes_; ++p) {
          Byte* in = plane_rows[size_t(p)];
          // The differences run between neighbours within one plane, so they are undone with one
          // sample per pixel and before the planes are woven together.
          if (predictor_) UndoTiffPredictor(in, width_, 1, v.BitsPerSample, big_endian);
          // With three planes of 16-bit samples, sb is 2 and step 6: plane 1 starts at byte 2 and
          // fills bytes 2-3, 8-9, 14-15 and so on.
          Byte* out = woven_.data() + size_t(p) * sb;
          for (Integer x = 0; x < width_; ++x, out += step, in += sb) std::memcpy(out, in, sb);
        }
        row = woven_.data();
      } else if (predictor_) {
        // In chunky rows a sample was stored as the difference from the same channel of the
        // previous pixel, hence the stride of SamplesPerPixel.
        UndoTiffPredictor(row, width_, v.SamplesPerPixel, v.BitsPerSample, big_endian);
      }
      const Integer y = first_row + r;
      if (direct_) {
        page_.Converter->Convert(row, width_, page_.Bitmap.GetScanLine(y),
                                 page_.Mask ? page_.Mask->GetScanLine(y) : nullptr);
      } else {
        page_.Converter->Convert(row, width_, row_.data(), page_.Mask ? mask_row_.data() : nullptr);
        Place(y);
      }
      page_.RowDone();
      if (page_.Progress.Aborted()) return;
    }
  }

 private:
  // The part of a tile's row that lies inside the page.
  void Place(Integer y) {
    // Tiles at the right edge are padded. On a page 1000 pixels wide with 256-pixel tiles, the
    // tile at column 768 gives 232 pixels and the rest is dropped. Rows below the page are already
    // cut off by DecodeTiffBlocks.
    const Integer visible = std::min(width_, page_.Width() - x_);
    if (visible <= 0) return;
    Byte* line = page_.Bitmap.GetScanLine(y);
    const Integer bpp = BytesPerPixel(page_.Bitmap.PixelFormat());
    if (bpp) std::memcpy(line + size_t(x_) * size_t(bpp), row_.data(), size_t(visible) * size_t(bpp));
    else CopyBits(row_.data(), line, x_, visible);
    if (page_.Mask) std::memcpy(page_.Mask->GetScanLine(y) + x_, mask_row_.data(), size_t(visible));
  }

  TTiffPage& page_;
  Integer block_ = 0;
  Integer x_ = 0, width_;
  Integer planes_ = 1;
  Integer sample_bytes_ = 1;
  bool predictor_ = false;
  bool direct_ = false;
  std::vector<Byte> woven_;
  std::vector<Byte> row_;
  std::vector<Byte> mask_row_;
};

}  // namespace

// Fills g from the tags and answers whether there is a block to decode. g keeps pointers to the
// lists inside v, so v must stay in place for as long as g is used. A negative GetTile selects the
// whole page.
bool MakeTiffBlockGrid(const TTIFFVars& v, Integer GetTile, Integer Width, Integer Height, TTiffBlockGrid& g) {
  g = TTiffBlockGrid{};
  if (Width <= 0 || Height <= 0) return false;
  g.Tiled = v.TileWidth > 0 || v.TileLength > 0;
  if (g.Tiled) {
    if (v.TileWidth <= 0 || v.TileLength <= 0) return false;
    // Tiles listed as strips are read all the same.
    const bool tiles = !v.TileOffsets.empty();
    g.Offsets = tiles ? &v.TileOffsets : &v.StripOffsets;
    g.Counts = tiles ? &v.TileByteCounts : &v.StripByteCounts;
    g.BlockWidth = v.TileWidth;
    g.BlockHeight = v.TileLength;
  } else {
    g.Offsets = &v.StripOffsets;
    g.Counts = &v.StripByteCounts;
    g.BlockWidth = Width;
    // A RowsPerStrip of zero or less is taken as one row per strip, which also keeps the division
    // below from dividing by zero.
    g.BlockHeight = std::max(v.RowsPerStrip, 1);
  }
  if (g.Offsets->empty()) return false;
  // Rounds up, so a partly filled block at the edge counts: width 1000 with 256-pixel tiles gives
  // 1255 / 256 = 4. The sum is made in 64 bits because a block height near the 32-bit limit would
  // overflow it.
  g.Across = (Int64(Width) + g.BlockWidth - 1) / g.BlockWidth;
  g.Down = (Int64(Height) + g.BlockHeight - 1) / g.BlockHeight;
  g.Planes = v.PlanarConfiguration == 2 ? std::max(v.SamplesPerPixel, 1) : 1;
  // The list covers the planes together, so 12 offsets for 3 planes make 4 blocks each. Fewer
  // offsets than planes give 0, which the last line refuses.
  g.PerPlane = Integer(g.Offsets->size() / size_t(g.Planes));
  // Strips ignore GetTile and are decoded as a whole page; for tiles an index past the plane's
  // last block is refused.
  if (GetTile >= 0 && g.Tiled) {
    g.Single = true;
    g.First = GetTile;
    if (GetTile >= g.PerPlane) return false;
  }
  return g.PerPlane > 0;
}

// Loads Count bytes at Offset, counted from StreamBase, and leaves Into empty when the start lies
// outside the stream. Less may arrive than was asked for, so callers must go by Into.size().
void TTiffPage::ReadData(Int64 Offset, Int64 Count, TTiffBuffer& Into) {
  Into.SetSize(0);
  TStream& stream = *Vars.Stream;
  const Int64 start = Offset + Vars.StreamBase;
  const Int64 size = stream.Size();
  if (start < 0 || start >= size) return;
  // A count of zero or less reads to the end of the stream; a larger one is cut to what the stream
  // still holds.
  const Int64 n = Count <= 0 ? size - start : std::min(Count, size - start);
  BytesRead += n;
  if (BytesRead > kTiffMostRereads * size + (Int64(1) << 20)) {
    Progress.Fail("TIFF: the strips or tiles overlap so often that the file is read over and over");
    return;
  }
  Byte* data = Into.Reserve(size_t(n));
  stream.Seek(start, soBeginning);
  // A negative answer from Read becomes 0, since converted to size_t it would be a huge size.
  Into.SetSize(size_t(std::max<Int64>(stream.Read(data, n), 0)));
}

std::vector<Byte> TTiffPage::ReadData(Int64 Offset, Int64 Count) {
  TTiffBuffer buffer;
  ReadData(Offset, Count, buffer);
  return std::vector<Byte>(buffer.data(), buffer.data() + buffer.size());
}

// Counts rows of blocks, not of the page: with three tiles across, a page row is counted three
// times. Progress is reported only when the whole-number value changes, not for each row.
void TTiffPage::RowDone() {
  ++Progress.val;
  if (!Progress.fOnProgress) return;
  const Integer per = Integer(Progress.val * Progress.per1);
  if (per != Reported) {
    Reported = per;
    Progress.Report(per);
  }
}

void DecodeTiffBlocks(TTiffPage& Page) {
  const TTIFFVars& v = Page.Vars;
  const TTiffBlockGrid& g = Page.Grid;
  const Integer width = g.BlockWidth;
  // A separate plane holds one sample per pixel; a chunky row holds the samples of a pixel side by
  // side.
  const Int64 samples = Int64(width) * (g.Planes > 1 ? 1 : std::max(v.SamplesPerPixel, 1));
  size_t row_bytes = TiffCodedRowBytes(v, samples);
  // Two pixels share four bytes here and an odd last pixel still takes a full group: a width of 5
  // gives 3 groups, 12 bytes.
  if (Page.Layout == TTiffLayout::YCbCr21) row_bytes = size_t((width + 1) / 2) * 4;
  const Integer last_row = Page.Height();

  // Rows, buffers and decoders' room serve every block in turn.
  TBlockRows store(Page, width);
  std::vector<TTiffStripScratch> scratch(size_t(g.Planes));
  std::vector<std::unique_ptr<TTiffRowDecoder>> decoders(size_t(g.Planes));
  for (Integer block = g.First; block < g.End() && !Page.Progress.Aborted(); ++block) {
    const Integer x = g.X(block), y = g.Y(block);
    // The lists may name more blocks than the page needs; those lying wholly outside it are
    // skipped. This also guarantees that rows below is at least 1.
    if (x >= Page.Width() || y >= last_row) continue;
    const Integer rows = Integer(std::min<Int64>(g.BlockHeight, last_row - y));
    store.Begin(block, x);
    if (v.Compression == cmpNone) {
      // Read a bounded number of rows at a time, from each plane.
      const Integer chunk = Integer(std::clamp<size_t>(kUncompressedChunk / std::max<size_t>(row_bytes, 1), 1, size_t(rows)));
      // With rows of 3000 bytes a chunk is 349 rows. A row longer than 1 MiB is still read whole,
      // because the chunk is never below one row.
      for (Integer r = 0; r < rows && !Page.Progress.Aborted(); r += chunk) {
        const Integer n = std::min(chunk, rows - r);
        bool cut_by_the_end = false;
        for (Integer p = 0; p < g.Planes; ++p) {
          // The old decoder was built on this scratch, so it goes before ReadData refills the
          // buffer, which may also reallocate it.
          decoders[size_t(p)].reset();
          // Uncompressed rows have a fixed size, so a chunk's place follows from its first row: at
          // 3000 bytes a row, row 349 starts 1,047,000 bytes into the block.
          const Int64 at = g.Offset(block, p) + Int64(r) * Int64(row_bytes), wanted = Int64(n) * Int64(row_bytes);
          Page.ReadData(at, wanted, scratch[size_t(p)].Data);
          // The rows are read whatever the stated count; a strip the file ends inside is
          // damaged: the rows before the end are kept and the page fails.
          cut_by_the_end |= v.StreamBase + at + wanted > v.Stream->Size();
          decoders[size_t(p)] = std::make_unique<TTiffRowDecoder>(v, scratch[size_t(p)], samples, width, row_bytes, n);
        }
        store.Store(decoders, y + r, n);
        // Comes after Store so that the rows that did arrive are in the bitmap first. When Store
        // has already failed the page, its message is kept.
        if (cut_by_the_end && !Page.Progress.Aborted())
          Page.Progress.Fail(Format("TIFF: %s %d is truncated: the file ends before its rows do",
                                    g.Tiled ? "tile" : "strip", block));
      }
    } else {
      for (Integer p = 0; p < g.Planes; ++p) {
        decoders[size_t(p)].reset();
        // Compressed rows have no predictable position, so the block is loaded whole, and here the
        // stated byte count does set how much is read.
        Page.ReadData(g.Offset(block, p), g.Count(block, p), scratch[size_t(p)].Data);
        decoders[size_t(p)] = std::make_unique<TTiffRowDecoder>(v, scratch[size_t(p)], samples, width, row_bytes, rows);
      }
      store.Store(decoders, y, rows);
    }
  }
}
