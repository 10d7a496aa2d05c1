/*
 * Compares bytes 0 to 3 and 8 to 11, ignoring the size between.
 */
#include "codecs/common/signature_probe.h"
#include "imageio/io/detect.h"

Boolean IsAviStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  char riff[12];
  return probe.ReadAt(0, riff, sizeof riff) && std::memcmp(riff, "RIFF", 4) == 0 &&
         std::memcmp(riff + 8, "AVI ", 4) == 0;
}
