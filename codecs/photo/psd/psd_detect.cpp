/*
 * Fetches the header through a probe and leaves the field tests to ParsePsdHeader; a failed read
 * answers False.
 */
#include "codecs/photo/psd/psd_detect.h"

#include "codecs/common/signature_probe.h"
#include "codecs/photo/psd/psd_format.h"

Boolean IsPhotoshopStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte header[kPsdHeaderSize];
  if (!probe.ReadAt(0, header, sizeof header)) return false;
  TPsdHeader h;
  return ParsePsdHeader(header, h);
}
