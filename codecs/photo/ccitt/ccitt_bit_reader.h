// Reads fax data most significant bit first through a 32-bit window. Bits past the data's
// end read as zeros, so no load ever leaves the buffer.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "codecs/photo/ccitt/fill_order.h"

namespace ccitt {

static_assert(std::endian::native == std::endian::little);

class BitReader {
 public:
  // Bit positions are reported as 32-bit numbers, so at most that many bits are read.
  static constexpr int64_t kMaxBytes = INT32_MAX / 8;

  BitReader(const Byte* data, int64_t size, int64_t bit_pos, bool lsb_first)
      : data_(data), size_(uint64_t(std::clamp<int64_t>(size, 0, kMaxBytes))), lsb_first_(lsb_first) {
    pos_ = bit_pos > 0 ? uint64_t(bit_pos) : 0;
  }

  bool AtEnd() const { return pos_ >= size_ * 8; }
  // Whether the next `bits` bits all lie within the data.
  bool Holds(int bits) const { return pos_ + uint64_t(bits) <= size_ * 8; }
  uint64_t Position() const { return pos_ < size_ * 8 ? pos_ : size_ * 8; }
  void SetPosition(uint64_t pos) { pos_ = pos; }
  void Skip(int bits) { pos_ += uint64_t(bits); }

  // The next 32 bits, the first in the top bit. Eight bytes loaded once serve every code
  // that starts within their first 32 bits, so most codes cost a shift instead of a load.
  uint32_t Peek32() const {
    const uint64_t offset = pos_ - window_pos_;  // huge when pos_ went back before the window
    if (offset <= 32) return uint32_t((window_ << offset) >> 32);
    return Load();
  }

  int ReadBit() {
    const int bit = int(Peek32() >> 31);
    ++pos_;
    return bit;
  }

 private:
  // Loads the eight bytes holding the next bit into the window.
  uint32_t Load() const {
    const uint64_t byte = pos_ >> 3;
    uint64_t window;
    if (byte + 8 <= size_) {
      std::memcpy(&window, data_ + byte, 8);
      window = __builtin_bswap64(window);
      if (lsb_first_) window = ReverseBitsInBytes(window);
    } else {
      window = 0;
      for (uint64_t i = 0; i < 8; ++i)
        window = window << 8 | (byte + i < size_ ? fill_order::Ordered(data_[byte + i], lsb_first_) : 0);
    }
    window_ = window;
    window_pos_ = byte * 8;
    return uint32_t((window << (pos_ & 7)) >> 32);
  }

  static uint64_t ReverseBitsInBytes(uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
  }

  const Byte* data_;
  uint64_t size_;
  uint64_t pos_;
  bool lsb_first_;
  // Bits from window_pos_ on, the first in the top bit. At the start no position lies
  // within 32 bits after window_pos_, so the first look loads.
  mutable uint64_t window_ = 0;
  mutable uint64_t window_pos_ = UINT64_MAX - 64;
};

}  // namespace ccitt
