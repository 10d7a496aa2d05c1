// Reads any byte sequence as a JPEG's main XMP packet and its extension (the two apart at the
// first zero byte; "$GUID" in the packet stands for the extension's MD5, so that the note can
// name it), cut into chunks as the first byte says: the packet a TIFF or PSD would hold is
// made of them, then split again as a JPEG save does. Nothing may crash, hang or allocate more
// than the input justifies; a merged packet must read as XML, every split segment must fit,
// and the extension a split main packet names must be there whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs/photo/xmp/md5.h"
#include "codecs/photo/xmp/xmp_block.h"
#include "codecs/photo/xmp/xmp_extension.h"
#include "codecs/photo/xmp/xmp_extension_note.h"
#include "imagebase/params/params.h"

namespace {

void PutBE32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(uint8_t(v >> shift));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (size_t(1) << 20)) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t zero = input.find('\0');
  std::string main = input.substr(0, zero);
  const std::string extension = zero == std::string::npos ? std::string() : input.substr(zero + 1);
  const std::string guid = Md5Hex(extension.data(), extension.size());
  for (size_t at = main.find("$GUID"); at != std::string::npos; at = main.find("$GUID", at + guid.size()))
    main.replace(at, 5, guid);

  TIOParamsVals params;
  params.SetXMP_Info(main);
  const size_t chunk = 1 + size_t(data[0]) * 37;
  for (size_t at = 0; at < extension.size(); at += chunk) {
    std::string segment(kXmpExtensionJpegIdentifier, sizeof kXmpExtensionJpegIdentifier);
    segment += guid;
    PutBE32(segment, uint32_t(extension.size()));
    PutBE32(segment, uint32_t(at));
    segment.append(extension, at, chunk);
    params.JPEG_MarkerList().AddMarker(JPEG_APP1, segment.data(), Word(segment.size()));
  }
  const std::string packet = XmpPacketWithExtension(params);
  if (packet != main && !ScanXml(packet)) std::abort();

  const size_t max_segment = 200 + size_t(data[0]) * 64;
  TPxMarkerList split;
  if (!PutExtendedXmp(split, packet, max_segment)) return 0;
  TIOParamsVals read;
  for (Integer i = 0; i < split.Count(); ++i) {
    if (split.GetMarkerLength(i) > max_segment) std::abort();
    DecodeXmpBlock(split.GetMarkerData(i), split.GetMarkerLength(i), read);
  }
  const std::string named = ExtendedXmpGuid(read.XMP_Info());
  if (!named.empty() && !AssembleExtendedXmp(split, named)) std::abort();
  return 0;
}
