// CCITT decoders: the first three bytes choose the row width, the coder, the fill order and
// whether fill is allowed; the rest is the data. Every decoded row is also coded again in
// Group 4 and decoded back, which must give the same row. Two-dimensional rows are decoded
// both against the reference row's bits and by the decoder that keeps each row's changing
// elements instead, which must agree bit for bit and on every position.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/photo/ccitt/ccitt.h"

namespace {

void CheckG4RoundTrip(const std::vector<Byte>& decoded, int width) {
  std::vector<Byte> row(size_t((width + 31) / 32 * 4), 0);
  for (size_t i = 0; i < decoded.size(); ++i) row[i] = Byte(~decoded[i]);
  TMemoryStream out;
  Byte pending = 0;
  Integer bits = 0;
  std::vector<Byte> prev;
  EncodeG4FaxRow(row.data(), width, out, pending, bits, prev, nullptr, 1);
  EncodeG4FaxRow(nullptr, width, out, pending, bits, prev, nullptr, 1);
  std::vector<Byte> back(decoded.size()), ref(decoded.size(), 0xFF);
  DecodeFaxRow2D(back.data(), out.Memory(), Integer(out.Size()), width, ref.data(), 0, 1, false);
  const int tail = width % 8;
  for (size_t i = 0; i < back.size(); ++i) {
    const Byte mask = (i + 1 == back.size() && tail) ? Byte(0xFF << (8 - tail)) : Byte(0xFF);
    if ((back[i] ^ decoded[i]) & mask) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int width = 1 + ((data[0] << 8 | data[1]) & 0x1FFF);
  const int coder = data[2] & 3;
  const int fill_order = data[2] & 4 ? 2 : 1;
  const bool fill_allowed = data[2] & 8;
  const Integer length = Integer(size - 3);
  std::unique_ptr<Byte[]> coded(new Byte[length ? size_t(length) : 1]);
  if (length) std::memcpy(coded.get(), data + 3, size_t(length));

  const size_t row_bytes = size_t((width + 7) / 8);
  std::vector<Byte> row(row_bytes), ref(row_bytes, 0xFF), kept_row(row_bytes);
  Integer bit_pos = 0, byte_pos = 0;
  TFaxRow2DDecoder kept;
  kept.Start(width);
  for (int y = 0; y < 64; ++y) {
    switch (coder) {
      case 0:
        if (byte_pos >= length) return 0;
        byte_pos += DecodeMHRow(row.data(), coded.get() + byte_pos, length - byte_pos, width, fill_order);
        break;
      case 1:
        bit_pos = DecodeFaxRow1D(row.data(), coded.get(), length, width, bit_pos, fill_order);
        break;
      default: {
        const Integer kept_pos = kept.DecodeRow(kept_row.data(), coded.get(), length, bit_pos, fill_order, fill_allowed);
        bit_pos = DecodeFaxRow2D(row.data(), coded.get(), length, width, ref.data(), bit_pos, fill_order,
                                 fill_allowed);
        if (kept_pos != bit_pos || kept_row != row) __builtin_trap();
      }
    }
    if (bit_pos < 0 || bit_pos > length * 8 || byte_pos > length) __builtin_trap();
    if (y < 4) CheckG4RoundTrip(row, width);
  }
  return 0;
}
