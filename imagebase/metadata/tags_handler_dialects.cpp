/*
 * Builds the table of maker-note dialects on the first call and hands out the same vector by
 * reference afterwards. Each row ties a signature to the offset base, header kind and byte order
 * that go with it.
 */
#include "imagebase/metadata/tags_handler.h"

namespace {

TPxEXIFMakerNoteDeviceInfo Dialect(std::string signature, TPxMakerNoteBase base, TPxMakerNoteHeader header,
                                   TPxMakerNoteByteOrder order) {
  TPxEXIFMakerNoteDeviceInfo info;
  info.signature = std::move(signature);
  info.base = base;
  info.headerType = header;
  info.byteOrder = order;
  return info;
}

}  // namespace

const std::vector<TPxEXIFMakerNoteDeviceInfo>& MakerNoteSignatures() {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes: cut at the first one, "QVC\0\0\0" would shrink from 6
  // characters to 3, and both Nikon rows would read alike.
  static const std::vector<TPxEXIFMakerNoteDeviceInfo> dialects = {
      Dialect("SONY CAM \0\0\0"s, pxmnAbsolute, pxmnNONE, pxboFromEXIF),
      Dialect("SONY DSC \0\0\0"s, pxmnAbsolute, pxmnNONE, pxboFromEXIF),
      Dialect("Nikon\0\x02\x10\0\0"s, pxmnTIFFHeader, pxmnTIFF, pxboFromTIFFHeader),
      Dialect("QVC\0\0\0"s, pxmnAbsolute, pxmnNONE, pxboBigEndian),
      Dialect("EPSON\0\x01\0"s, pxmnAbsolute, pxmnNONE, pxboFromEXIF),
      Dialect("Nikon\0\x01\0"s, pxmnAbsolute, pxmnNONE, pxboFromEXIF),
      Dialect("Panasonic\0\0\0"s, pxmnAbsolute, pxmnNONE, pxboFromEXIF),
      Dialect("FUJIFILM"s, pxmnTIFFHeader, pxmnIFDOFFSET, pxboLittleEndian),
      Dialect("LEICA\0\0\0"s, pxmnTIFFHeader, pxmnNONE, pxboFromEXIF),
  };
  return dialects;
}
