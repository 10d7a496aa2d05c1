// The hashed string table both LZW encoders share: a string is its prefix code plus one
// byte, looked up by open addressing over a prime number of slots so that a full table of
// 4,096 codes always leaves empty slots and every probe ends.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

class LzwStringTable {
 public:
  static constexpr int kSlots = 5003;

  LzwStringTable() { Clear(); }
  void Clear() { keys_.fill(-1); }

  // The code of the string prefix+byte, or -1; on -1 Insert can store it without probing
  // again.
  int Find(int prefix, int byte) {
    const int32_t key = (int32_t(byte) << 12) + prefix;
    int slot = (byte << 4) ^ prefix;
    pending_key_ = key;
    if (keys_[size_t(slot)] == key) return codes_[size_t(slot)];
    if (keys_[size_t(slot)] >= 0) {
      const int step = slot == 0 ? 1 : kSlots - slot;
      do {
        slot -= step;
        if (slot < 0) slot += kSlots;
        if (keys_[size_t(slot)] == key) return codes_[size_t(slot)];
      } while (keys_[size_t(slot)] >= 0);
    }
    empty_slot_ = slot;
    return -1;
  }

  // Stores the string of the last unsuccessful Find under code.
  void Insert(int code) {
    keys_[size_t(empty_slot_)] = pending_key_;
    codes_[size_t(empty_slot_)] = uint16_t(code);
  }

 private:
  std::array<int32_t, kSlots> keys_;
  std::array<uint16_t, kSlots> codes_{};
  int32_t pending_key_ = -1;
  int empty_slot_ = 0;
};
