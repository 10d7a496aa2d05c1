/*
 * Lays out the payloads of XMP segments and cuts an extension into several of them. Each chunk's
 * segment repeats the Guid and the full length and adds its own offset, so chunks can be put
 * together again whatever order they were added in.
 */
#include "tests/support/extended_xmp.h"

#include <numeric>

namespace bwtest {

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

}  // namespace

std::vector<uint8_t> XmpExtensionSegment(const std::string& Guid, uint32_t Full, uint32_t Offset,
                                         const std::string& Chunk) {
  // The explicit length of 35 keeps the closing zero, which is part of the identifier.
  const std::string id("http://ns.adobe.com/xmp/extension/\0", 35);
  std::vector<uint8_t> out(id.begin(), id.end());
  out.insert(out.end(), Guid.begin(), Guid.end());
  PutBE32(out, Full);
  PutBE32(out, Offset);
  out.insert(out.end(), Chunk.begin(), Chunk.end());
  return out;
}

void AddXmpExtension(TPxMarkerList& Markers, const std::string& Extension, const std::string& Guid,
                     const std::vector<size_t>& Cuts, const std::vector<size_t>& Order) {
  // Chunk i runs from starts[i] to the next start or the end: cuts 10 and 20 in 25 bytes give
  // 0-10, 10-20 and 20-25.
  std::vector<size_t> starts = {0};
  starts.insert(starts.end(), Cuts.begin(), Cuts.end());
  std::vector<size_t> order = Order;
  if (order.empty()) {
    order.resize(starts.size());
    std::iota(order.begin(), order.end(), 0);
  }
  for (size_t i : order) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : Extension.size();
    const std::vector<uint8_t> segment =
        XmpExtensionSegment(Guid, uint32_t(Extension.size()), uint32_t(starts[i]), Extension.substr(starts[i], end - starts[i]));
    // The length is passed in 16 bits, so identifier, Guid, two numbers and chunk together must
    // stay within 65535 bytes.
    Markers.AddMarker(JPEG_APP1, segment.data(), uint16_t(segment.size()));
  }
}

std::vector<uint8_t> XmpMainSegment(const std::string& Packet) {
  const std::string id("http://ns.adobe.com/xap/1.0/\0", 29);
  std::vector<uint8_t> out(id.begin(), id.end());
  out.insert(out.end(), Packet.begin(), Packet.end());
  return out;
}

}  // namespace bwtest
