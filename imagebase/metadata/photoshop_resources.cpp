/*
 * Rebuilds a Photoshop payload around a new IPTC resource. The walk copies each foreign resource
 * whole, from its "8BIM" to its padding, into a separate body, and the signature is put in front
 * only once the whole payload has parsed.
 */
#include "imagebase/metadata/photoshop_resources.h"

#include <algorithm>
#include <cstring>

#include "imagebase/metadata/iptc_standard_buffer.h"

namespace {

constexpr size_t kSignatureSize = sizeof kPhotoshopSignature;  // with its zero
constexpr Word kIptcResource = 0x0404;

size_t EvenUp(size_t n) { return n + (n & 1); }

}  // namespace

bool IsPhotoshopPayload(const Byte* payload, size_t length) {
  return payload && length >= kSignatureSize && std::memcmp(payload, kPhotoshopSignature, kSignatureSize) == 0;
}

bool ReplaceIptcResource(const Byte* payload, size_t length, const std::vector<Byte>& NewIptc,
                         std::vector<Byte>& result) {
  // Cleared before the payload is read, so payload must not point into result. Each false return
  // leaves result empty.
  result.clear();
  if (!IsPhotoshopPayload(payload, length)) return false;
  // The signature is cut off because result gets its own; a buffer with nothing behind the
  // signature counts as no new resource.
  const Byte* new_begin = NewIptc.size() > kSignatureSize ? NewIptc.data() + kSignatureSize : nullptr;
  const Byte* new_end = new_begin ? NewIptc.data() + NewIptc.size() : nullptr;
  std::vector<Byte> body;
  bool placed = false;
  size_t pos = kSignatureSize;
  while (pos < length) {
    // A writer may pad the block's end with zeros.
    if (length - pos < 4 || std::memcmp(payload + pos, "8BIM", 4) != 0) {
      for (size_t i = pos; i < length; ++i)
        if (payload[i] != 0) return false;
      break;
    }
    const size_t start = pos;
    // Seven bytes cover "8BIM", the identifier and the name's length byte, which is read next.
    if (length - pos < 7) return false;
    const Word id = Word((payload[pos + 4] << 8) | payload[pos + 5]);
    pos += 6;
    // The length byte counts towards the padding: an empty name takes 2 bytes, a 4-letter name 6.
    pos += EvenUp(size_t(payload[pos]) + 1);
    if (pos > length || length - pos < 4) return false;
    const size_t size = (size_t(payload[pos]) << 24) | (size_t(payload[pos + 1]) << 16) |
                        (size_t(payload[pos + 2]) << 8) | payload[pos + 3];
    pos += 4;
    if (size > length - pos) return false;
    // The last resource may lack its pad byte, so the step is capped at the payload's end.
    pos = std::min(length, pos + EvenUp(size));
    if (id == kIptcResource) {
      if (!placed && new_begin) body.insert(body.end(), new_begin, new_end);
      // Set even when there is nothing to insert. Further IPTC resources are dropped, so at most
      // one remains.
      placed = true;
    } else {
      body.insert(body.end(), payload + start, payload + pos);
    }
  }
  if (!placed && new_begin) body.insert(body.end(), new_begin, new_end);
  if (body.empty()) return true;
  result.assign(payload, payload + kSignatureSize);
  result.insert(result.end(), body.begin(), body.end());
  return true;
}
