#include "codecs/more/bmp/bmp_header.h"

#include <algorithm>

#include "codecs/more/bmp/bmp_format.h"
#include "codecs/common/signature_probe.h"

namespace {

// Header sizes at which Windows headers carry the channel masks inside themselves (the
// 52- and 56-byte forms and the 108- and 124-byte ones); the 40-byte header has them after
// it, and the 64-byte OS/2 header has other fields there.
bool MasksInsideHeader(Cardinal header_size) {
  return header_size >= 52 && header_size != kBmpOs2V2HeaderSize;
}

void ReadPalette(TStreamReader& reader, size_t count, int entry_size, std::vector<TRGB>& palette) {
  // The count is at most 256, so the block is small whatever the stream holds.
  std::vector<Byte> raw;
  if (!reader.Block(raw, Int64(count) * entry_size)) {
    // A palette cut short keeps the entries that are there; the rest is black.
    const Int64 have = std::min<Int64>(reader.Remaining(), Int64(count) * entry_size);
    raw.assign(size_t(count) * entry_size, 0);
    reader.Bytes(raw.data(), have);
  }
  palette.resize(count);
  for (size_t i = 0; i < count; ++i)
    palette[i] = TRGB{raw[i * entry_size], raw[i * entry_size + 1], raw[i * entry_size + 2]};
}

void ReadCoreHeader(TStreamReader& reader, TBmpHeaders& h) {
  Byte core[kBmpCoreHeaderSize] = {};
  reader.Bytes(core, sizeof core);
  h.width = PeekLE16(core + 4);
  h.height = PeekLE16(core + 6);
  h.bits = PeekLE16(core + 10);
  if (h.bits <= 8) ReadPalette(reader, size_t(1) << h.bits, 3, h.palette);
}

void ReadInfoHeader(TStreamReader& reader, TBmpHeaders& h) {
  Byte info[kBmpOs2V2HeaderSize] = {};
  const Int64 start = reader.Position();
  reader.Bytes(info, std::min<Int64>(h.header_size, Int64(sizeof info)));
  if (h.header_size > sizeof info) reader.Skip(Int64(h.header_size) - Int64(sizeof info));
  h.width = Integer(PeekLE32(info + 4));
  const Integer height = Integer(PeekLE32(info + 8));
  h.top_down = height < 0;
  h.height = height < 0 ? -Int64(height) : height;
  h.bits = PeekLE16(info + 14);
  h.compression = PeekLE32(info + 16);
  h.data_size = PeekLE32(info + 20);
  h.ppm_x = Integer(PeekLE32(info + 24));
  h.ppm_y = Integer(PeekLE32(info + 28));
  Cardinal colors = PeekLE32(info + 32);
  if (colors > 256) colors = 0;
  if (colors == 0 && h.bits <= 8) colors = Cardinal(1) << h.bits;
  // A header that claims to be longer than it is: the palette still follows the header.
  if (reader.Position() != start + Int64(h.header_size)) reader.Seek(start + h.header_size);
  if (colors != 0 && h.bits <= 8) ReadPalette(reader, colors, 4, h.palette);
  if (h.compression == bcBitFields) {
    if (MasksInsideHeader(h.header_size)) {
      for (int i = 0; i < 3; ++i) h.masks[i] = PeekLE32(info + 40 + 4 * i);
      h.has_alpha_mask = h.header_size >= 56;
      if (h.has_alpha_mask) h.alpha_mask = PeekLE32(info + 52);
    } else {
      for (auto& m : h.masks) reader.U32LE(m);
    }
  }
}

}  // namespace

bool ReadBmpHeaders(TStreamReader& Reader, bool MissingFileHead, TBmpHeaders& Headers) {
  TBmpHeaders& h = Headers;
  if (MissingFileHead) {
    h.type = kBmpMagic;
    h.file_size = Cardinal(std::min<Int64>(Reader.Remaining(), 0xFFFFFFFF));
  } else {
    Byte head[kBmpFileHeaderSize] = {};
    Reader.Bytes(head, sizeof head);
    h.type = PeekLE16(head);
    h.file_size = PeekLE32(head + 2);
    h.data_offset = PeekLE32(head + 10);
  }
  if (h.type != kBmpMagic) return false;
  const Int64 header_start = Reader.Position();
  Reader.U32LE(h.header_size);
  Reader.Seek(header_start);
  if (h.IsCore()) ReadCoreHeader(Reader, h);
  else ReadInfoHeader(Reader, h);
  return true;
}
