// Collects code bits most significant bit first, writes every whole byte through the stream
// (bit-reversed for fill order 2) and hands the unfinished byte back to the caller.
#pragma once

#include <vector>

#include "codecs/photo/ccitt/ccitt_tables.h"
#include "platform/core/stream.h"

namespace ccitt {

class BitWriter {
 public:
  BitWriter(TStream& stream, Byte pending_byte, int pending_bits, Boolean* aborting, bool lsb_first);

  void Put(CodeBits c) { Put(c.code, c.bits); }
  void Put(uint32_t code, int bits) {
    acc_ = acc_ << bits | code;
    held_ += bits;
    while (held_ >= 8) {
      held_ -= 8;
      bytes_.push_back(Byte(acc_ >> held_));
    }
  }
  // A run in one colour: make-up codes of at most 2,560, then the terminating code.
  void PutRun(int run, Colour colour);
  void PutMode(int mode) { Put(GetTables().mode_code[mode]); }
  void PadToByte() {
    if (held_ > 0) Put(0, 8 - held_);
  }
  // Writes the whole bytes; answers the unfinished byte, its bits from the top.
  void Flush(Byte& pending_byte, Integer& pending_bits);

 private:
  TStream& stream_;
  Boolean* aborting_;
  bool lsb_first_;
  uint64_t acc_ = 0;
  int held_ = 0;
  std::vector<Byte> bytes_;
};

}  // namespace ccitt
