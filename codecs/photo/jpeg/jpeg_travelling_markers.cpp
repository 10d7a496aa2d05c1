/*
 * Walks the marker segments between a JPEG's start of image and its first scan and hands the
 * chosen ones to a callback. HeaderSegments first collects their offsets, then
 * ForEachTravellingMarker filters them by copying mode and by what the output object writes
 * itself. Payload pointers lead straight into the caller's input buffer, so they last only as long
 * as it does.
 */
#include "codecs/photo/jpeg/jpeg_travelling_markers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/photo/jpeg/jpeg_transform.h"

namespace {

constexpr Byte kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp0 = 0xE0, kApp14 = 0xEE, kApp15 = 0xEF, kCom = 0xFE;

struct TSegment {
  Byte Marker;
  size_t Begin;  // of the marker's 0xFF, after any fill bytes
  size_t End;    // past the payload
  // The 4 are the 0xFF, the marker byte and the two length bytes: a length field of 16 makes End -
  // Begin 18 and leaves a payload of 14.
  size_t PayloadLength() const { return End - Begin - 4; }
};

bool PayloadStartsWith(const Byte* payload, size_t length, const char* text) {
  const size_t n = std::strlen(text) + 1;  // with its zero, as the writers store it
  return length >= 5 && std::memcmp(payload, text, std::min(n, length)) == 0;
}
bool IsJfif(const Byte* payload, size_t length) { return PayloadStartsWith(payload, length, "JFIF"); }
bool IsAdobe(const Byte* payload, size_t length) { return length >= 5 && std::memcmp(payload, "Adobe", 5) == 0; }

// The segments of the headers, up to the first scan, in order.
std::vector<TSegment> HeaderSegments(const Byte* data, size_t size, size_t from) {
  std::vector<TSegment> segments;
  size_t pos = from;
  while (pos + 1 < size) {
    if (data[pos] != 0xFF) return segments;
    size_t begin = pos;
    while (pos + 1 < size && data[pos + 1] == 0xFF) begin = ++pos;
    const Byte marker = data[pos + 1];
    pos += 2;
    // These markers stand alone without a length field, so the bytes after them must not be read
    // as one.
    if (marker == kSoi || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (marker == kSos || marker == kEoi || pos + 2 > size) return segments;
    const size_t length = (size_t(data[pos]) << 8) | data[pos + 1];
    // The length counts its own two bytes; a value below 2 would make PayloadLength wrap around.
    if (length < 2 || pos + length > size) return segments;
    pos += length;
    segments.push_back({marker, begin, pos});
  }
  return segments;
}

bool MarkerTravels(Byte marker, Integer CopyMarkers) {
  if (marker == kCom) return CopyMarkers >= jmCopyComments;
  return marker >= kApp0 && marker <= kApp15 && CopyMarkers >= jmCopyAll;
}

}  // namespace

void ForEachTravellingMarker(const jpeg_compress_struct& Output, const Byte* Input, size_t Size, Integer CopyMarkers,
                             const std::function<void(Byte Marker, const Byte* Payload, size_t Length)>& Visit) {
  if (CopyMarkers <= jmCopyNone) return;
  for (const TSegment& s : HeaderSegments(Input, Size, 2)) {
    if (!MarkerTravels(s.Marker, CopyMarkers)) continue;
    const Byte* payload = Input + s.Begin + 4;
    const size_t length = s.PayloadLength();
    // Only a JFIF payload is dropped here; an APP0 segment with other contents still travels.
    if (s.Marker == kApp0 && Output.write_JFIF_header && IsJfif(payload, length)) continue;
    if (s.Marker == kApp14 && Output.write_Adobe_marker && IsAdobe(payload, length)) continue;
    Visit(s.Marker, payload, length);
  }
}
