/*
 * Moves an XMP packet between a JPEG segment's payload and the parameters, with one test of the
 * identifier deciding both whether a payload counts and where its packet starts.
 */
#include "codecs/photo/xmp/xmp_block.h"

#include <cstring>

#include "imagebase/params/params.h"

namespace {
// Enough of the identifier to tell XMP from the extended-XMP and other APP1 payloads.
constexpr size_t kIdentifierPrefix = 24;
}  // namespace

const Byte* IsXmpBlock(const void* Data, Integer Length) {
  const Byte* p = static_cast<const Byte*>(Data);
  if (!p || Length < Integer(kXmpJpegHeaderSize) + 1 || std::memcmp(p, kXmpJpegIdentifier, kIdentifierPrefix) != 0)
    return nullptr;
  // The packet starts after the first zero byte, wherever that lies, as only a prefix of the
  // identifier was compared. A zero in the last place gives an empty packet, not a null result.
  const void* zero = std::memchr(p, 0, size_t(Length));
  return zero ? static_cast<const Byte*>(zero) + 1 : nullptr;
}

bool DecodeXmpBlock(const void* Data, Integer Length, TIOParamsVals& IOParams) {
  const Byte* packet = IsXmpBlock(Data, Length);
  if (!packet) return false;
  const Byte* end = static_cast<const Byte*>(Data) + Length;
  IOParams.SetXMP_Info(std::string(reinterpret_cast<const char*>(packet), size_t(end - packet)));
  return true;
}

std::vector<Byte> EncodeXmpBlock(const TIOParamsVals& IOParams) {
  const std::string& packet = IOParams.XMP_Info();
  std::vector<Byte> block(kXmpJpegHeaderSize + packet.size());
  std::memcpy(block.data(), kXmpJpegIdentifier, kXmpJpegHeaderSize);
  if (!packet.empty()) std::memcpy(block.data() + kXmpJpegHeaderSize, packet.data(), packet.size());
  return block;
}
