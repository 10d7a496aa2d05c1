/*
 * Supplies the steps a JPEG decoder is built on: walking marker segments, loading Huffman tables,
 * and turning entropy-coded bytes into bits and code values. A decoder passes table segments from
 * NextJpegSegment to ReadHuffmanSegment, then starts a TJpegBitReader where the walk stopped
 * behind the scan header. Damage shows in return values, except running out of bits, which the
 * reader keeps as a flag the decoder has to ask for.
 */
#include "codecs/more/dicom/dicom_jpeg_stream.h"

#include <cstring>

TJpegSegmentWalk NextJpegSegment(const Byte* Data, size_t Size, size_t& Pos, TJpegSegment& Seg) {
  while (true) {
    while (Pos < Size && Data[Pos] != 0xFF) ++Pos;
    while (Pos < Size && Data[Pos] == 0xFF) ++Pos;
    // The marker and both length bytes must lie inside the data, so a marker in the last two bytes
    // also counts as the end.
    if (Pos + 2 >= Size) return TJpegSegmentWalk::End;
    const Byte marker = Data[Pos++];
    if (marker == 0xD9) return TJpegSegmentWalk::End;
    if (marker >= 0xD0 && marker <= 0xD7) continue;
    const size_t len = size_t(Data[Pos] << 8 | Data[Pos + 1]);
    if (len < 2 || Pos + len > Size) return TJpegSegmentWalk::Damaged;
    Seg = TJpegSegment{marker, Data + Pos + 2, len - 2};
    Pos += len;
    return TJpegSegmentWalk::Segment;
  }
}

void TJpegBitReader::Fill() {
  // Tops up to at least 57 bits, more than the 16 a Peek may want. At a marker pos_ stays on its
  // FF, where Restart looks for it, and padding_ counts the zeros supplied instead.
  while (count_ <= 56) {
    Byte b = 0;
    bool real = false;
    if (!marker_ && pos_ < size_) {
      b = d_[pos_];
      if (b != 0xFF) {
        ++pos_, real = true;
      } else if (pos_ + 1 < size_ && d_[pos_ + 1] == 0x00) {
        pos_ += 2, real = true;
      } else {
        marker_ = true, b = 0;
      }
    }
    acc_ = (acc_ << 8) | b;
    count_ += 8;
    if (!real) padding_ += 8;
  }
}

bool TJpegBitReader::Restart() {
  acc_ = 0, count_ = 0, padding_ = 0;
  // overrun_ stays set, so a shortage in an earlier interval still shows at the end.
  marker_ = false;
  while (pos_ + 1 < size_ && !(d_[pos_] == 0xFF && d_[pos_ + 1] >= 0xD0 && d_[pos_ + 1] <= 0xD7)) ++pos_;
  if (pos_ + 1 >= size_) return false;
  pos_ += 2;
  return true;
}

int DecodeHuffman(TJpegBitReader& Bits, const THuffmanTable& Table) {
  constexpr int kLook = THuffmanTable::kLookBits;
  const int prefix = Bits.Peek(kLook);
  if (const int len = Table.lookLength[size_t(prefix)]) {
    Bits.Drop(len);
    return Table.lookValue[size_t(prefix)];
  }
  for (int len = kLook + 1; len <= 16; ++len) {
    const int code = Bits.Peek(len);
    if (Table.maxcode[size_t(len)] >= 0 && code <= Table.maxcode[size_t(len)] && code >= Table.mincode[size_t(len)]) {
      Bits.Drop(len);
      return Table.values[size_t(Table.valptr[size_t(len)] + code - Table.mincode[size_t(len)])];
    }
  }
  return -1;
}

namespace {

bool BuildTable(const Byte* counts, const Byte* values, int total, THuffmanTable& t) {
  t = THuffmanTable{};
  constexpr int kLook = THuffmanTable::kLookBits;
  int32_t code = 0;
  int k = 0;
  // Codes are numbered canonically: two 2-bit codes are 00 and 01, and the 3-bit codes then start
  // at (0 + 2) << 1 = 4, binary 100. In the 9-bit lookup, 01 fills entries 128 to 255.
  for (int len = 1; len <= 16; ++len) {
    const int n = counts[len - 1];
    t.valptr[size_t(len)] = k;
    t.mincode[size_t(len)] = code;
    t.maxcode[size_t(len)] = n ? code + n - 1 : -1;
    // More codes than the length has room for: no prefix code at all.
    if (code + n > (int32_t(1) << len)) return false;
    if (len <= kLook)
      for (int i = 0; i < n; ++i)
        for (int32_t p = (code + i) << (kLook - len), end = (code + i + 1) << (kLook - len); p < end; ++p)
          t.lookLength[size_t(p)] = Byte(len), t.lookValue[size_t(p)] = values[k + i];
    code = (code + n) << 1;
    k += n;
  }
  if (k != total || total > 256) return false;
  std::memcpy(t.values.data(), values, size_t(total));
  t.defined = true;
  return true;
}

}  // namespace

bool ReadHuffmanSegment(const Byte* Seg, size_t Len, THuffmanTable* Dc, THuffmanTable* Ac, std::string& Why) {
  size_t i = 0;
  while (i + 17 <= Len) {
    const int cls = Seg[i] >> 4, id = Seg[i] & 0x0F;
    if (cls > 1 || id > 3) {
      Why = "a JPEG Huffman table has an impossible class or number";
      return false;
    }
    int total = 0;
    for (int k = 0; k < 16; ++k) total += Seg[i + 1 + size_t(k)];
    // The length test has to come before BuildTable, which reads the values without knowing where
    // the segment ends.
    if (total > 256 || i + 17 + size_t(total) > Len ||
        !BuildTable(Seg + i + 1, Seg + i + 17, total, (cls == 0 ? Dc : Ac)[id])) {
      Why = "a JPEG Huffman table is damaged";
      return false;
    }
    i += 17 + size_t(total);
  }
  return true;
}
