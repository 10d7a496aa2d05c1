/*
 * Compares four bytes with a fixed mark; a failed read answers false.
 */
#include "codecs/more/dicom/dicom_detect.h"

#include "codecs/common/signature_probe.h"

Boolean IsDicomStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  char prefix[4];
  return probe.ReadAt(128, prefix, sizeof prefix) && std::memcmp(prefix, "DICM", 4) == 0;
}
