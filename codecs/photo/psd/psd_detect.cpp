#include "codecs/photo/psd/psd_detect.h"

#include "codecs/common/signature_probe.h"

Boolean IsPhotoshopStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte header[26];
  if (!probe.ReadAt(0, header, sizeof header)) return false;
  const Word version = PeekBE16(header + 4);
  const Word channels = PeekBE16(header + 12);
  const Word depth = PeekBE16(header + 22);
  const Word mode = PeekBE16(header + 24);
  return std::memcmp(header, "8BPS", 4) == 0 && version == 1 && channels >= 1 &&
         channels <= 24 && depth >= 1 && depth <= 16 && mode < 10;
}
