/*
 * Splits a row greedily into repeats and literals; bytes between repeats stay pending in Row until
 * the next repeat or the row's end flushes them.
 */
#include "codecs/photo/tiff/tiff_packbits.h"

namespace {

constexpr Integer kMaxRun = 128;
constexpr Integer kMinRun = 4;

Integer RunAt(const Byte* p, Integer left) {
  Integer n = 1;
  while (n < left && n < kMaxRun && p[n] == p[0]) ++n;
  return n;
}

}  // namespace

void EncodeTiffPackBitsRow(const Byte* Row, Integer Length, std::vector<Byte>& Out) {
  Integer i = 0;
  Integer literal_start = 0;
  auto flush_literal = [&](Integer end) {
    while (literal_start < end) {
      const Integer n = end - literal_start < kMaxRun ? end - literal_start : kMaxRun;
      Out.push_back(Byte(n - 1));
      Out.insert(Out.end(), Row + literal_start, Row + literal_start + n);
      literal_start += n;
    }
  };
  while (i < Length) {
    const Integer run = RunAt(Row + i, Length - i);
    if (run >= kMinRun) {
      flush_literal(i);
      // A run of 4 gives -3, stored as 253, and 128 gives 129, so the no-op count 128 is never
      // written.
      Out.push_back(Byte(1 - run));
      Out.push_back(Row[i]);
      i += run;
      literal_start = i;
    } else {
      // Runs of 1 to 3 join the pending literal, as literal_start stays put.
      i += run;
    }
  }
  flush_literal(Length);
}
