/*
 * Codes bytes greedily, taking a repeat wherever two equal bytes start and a literal otherwise.
 */
#include "codecs/more/postscript/run_length.h"

Int64 PackBitsEncode(const Byte* Source, Int64 Length, std::vector<Byte>& Destination) {
  const size_t start = Destination.size();
  Destination.reserve(start + size_t(Length + Length / 128 + 2));
  Int64 i = 0;
  while (i < Length) {
    Int64 run = 1;
    while (i + run < Length && run < 128 && Source[i + run] == Source[i]) ++run;
    if (run >= 2) {
      // A run of 2 gives 255 and one of 128 gives 129, so 128 stays free as the end byte.
      Destination.push_back(Byte(257 - run));
      Destination.push_back(Source[i]);
      i += run;
      continue;
    }
    Int64 n = 1;
    while (i + n < Length && n < 128 && Source[i + n] != Source[i + n - 1]) ++n;
    // A literal includes the first byte of a following run: A B B B gives 1 A B, then 255 B.
    Destination.push_back(Byte(n - 1));
    Destination.insert(Destination.end(), Source + i, Source + i + n);
    i += n;
  }
  Destination.push_back(128);
  return Int64(Destination.size() - start);
}
