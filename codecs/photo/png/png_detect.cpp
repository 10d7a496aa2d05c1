/*
 * Recognises a PNG by a short probe, comparing header bytes only after the read succeeded.
 */
#include "codecs/photo/png/png_detect.h"

#include "codecs/common/signature_probe.h"

Boolean IsPngStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte header[8];
  return probe.ReadAt(0, header, sizeof header) && header[0] == 0x89 && header[1] == 'P' &&
         header[2] == 'N' && header[3] == 'G';
}
