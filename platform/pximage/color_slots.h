// A small fixed hash table from 24-bit colours to palette indexes: the exact-palette lookup
// that runs once per pixel, so it avoids the allocations of a node-based map.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/types.h"

class TPxColorSlots {
 public:
  static constexpr int kCapacity = 256;

  // -1 when the colour (0xRRGGBB) is not held.
  int Find(uint32_t key) const {
    for (uint32_t s = Slot(key);; s = (s + 1) & kMask) {
      if (keys_[s] == 0) return -1;
      if (keys_[s] == key + 1) return index_[s];
    }
  }
  // False when the table already holds kCapacity colours; a held colour keeps its index.
  bool Insert(uint32_t key, Byte index) {
    if (count_ == kCapacity) return false;
    uint32_t s = Slot(key);
    for (; keys_[s] != 0; s = (s + 1) & kMask)
      if (keys_[s] == key + 1) return true;
    keys_[s] = key + 1;
    index_[s] = index;
    ++count_;
    return true;
  }
  int Count() const { return count_; }
  void Clear() {
    keys_.fill(0);
    count_ = 0;
  }

 private:
  // Four slots per colour keep the probe runs short.
  static constexpr uint32_t kSlots = 4 * kCapacity;
  static constexpr uint32_t kMask = kSlots - 1;
  static uint32_t Slot(uint32_t key) { return (key * 0x9E3779B1u) >> 22; }

  std::array<uint32_t, kSlots> keys_{};  // colour + 1; 0 marks a free slot
  std::array<Byte, kSlots> index_{};
  int count_ = 0;
};
