/*
 * Packs fax codes into bytes, carrying an unfinished byte from one writer to the next through the
 * caller's pending byte and bit count.
 */
#include "codecs/photo/ccitt/ccitt_bit_writer.h"

#include <algorithm>

#include "codecs/photo/ccitt/fill_order.h"

namespace ccitt {

BitWriter::BitWriter(TStream& stream, Byte pending_byte, int pending_bits, Boolean* aborting,
                     bool lsb_first)
    : stream_(stream), aborting_(aborting), lsb_first_(lsb_first) {
  held_ = std::clamp(pending_bits, 0, 7);
  // Pending bits lie at the top of their byte but at the bottom of the accumulator: three bits
  // held as 0xA0 become 5.
  acc_ = held_ ? pending_byte >> (8 - held_) : 0;
}

void BitWriter::PutRun(int run, Colour colour) {
  const Tables& t = GetTables();
  while (run >= 64) {
    // Rounds down to a multiple of 64: a run of 200 is coded as 192 and then 8, a run of 64 as 64
    // and then 0.
    const int makeup = std::min(run, kMaxMakeup) & ~63;
    Put(t.makeup[colour][makeup / 64]);
    run -= makeup;
  }
  Put(t.terminating[colour][run]);
}

void BitWriter::Flush(Byte& pending_byte, Integer& pending_bits) {
  if (!bytes_.empty()) {
    if (lsb_first_)
      for (Byte& b : bytes_) b = fill_order::kReversed[b];
    if (stream_.Write(bytes_.data(), Int64(bytes_.size())) != Int64(bytes_.size()) && aborting_)
      *aborting_ = true;
    bytes_.clear();
  }
  pending_bits = held_;
  pending_byte = held_ ? Byte(acc_ << (8 - held_)) : 0;
}

}  // namespace ccitt
