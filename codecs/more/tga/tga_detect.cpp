/*
 * Judges from the first 18 bytes whether a stream may hold a Targa image. Five header fields are
 * gathered, and each must hold a plausible value; a header that cannot be read whole gives false.
 */
#include "codecs/more/tga/tga_detect.h"

#include "codecs/common/signature_probe.h"

Boolean IsTargaStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte header[18];
  if (!probe.ReadAt(0, header, sizeof header)) return false;
  const Byte color_map_type = header[1];
  const Byte image_type = header[2];
  // Words are little-endian: bytes 0x40 0x01 give 320.
  const Word width = PeekLE16(header + 12);
  const Word height = PeekLE16(header + 14);
  const Byte depth = header[16];
  const bool known_type = image_type == 1 || image_type == 2 || image_type == 3 ||
                          image_type == 9 || image_type == 10 || image_type == 11;
  const bool known_depth = depth == 1 || depth == 4 || depth == 8 || depth == 16 ||
                           depth == 24 || depth == 32;
  return known_type && known_depth && color_map_type < 2 && width != 0 && height != 0;
}
