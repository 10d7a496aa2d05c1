// TIFF fill order 2 stores the first bit of each byte in its least significant bit. Bit
// readers look every byte up here instead of reversing bit by bit.
#pragma once

#include <array>

#include "platform/core/types.h"

namespace fill_order {

constexpr std::array<Byte, 256> MakeReversedBytes() {
  std::array<Byte, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    table[size_t(i)] = Byte(r);
  }
  return table;
}

inline constexpr std::array<Byte, 256> kReversed = MakeReversedBytes();

// The byte as an MSB-first reader sees it under the given fill order.
inline Byte Ordered(Byte b, bool lsb_first) { return lsb_first ? kReversed[b] : b; }

}  // namespace fill_order
