/*
 * Walks the leading segments of a JPEG file by their length fields, collecting application and
 * comment markers until another kind appears, and writes such a list back in front of the
 * remaining bytes.
 */
#include "tests/support/jpeg_segments.h"

namespace bwtest {

void SplitJpeg(const std::vector<uint8_t>& file, JpegParts& parts) {
  parts.markers.Clear();
  parts.rest.clear();
  parts.ok = false;
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return;
  size_t pos = 2;
  while (pos + 4 <= file.size() && file[pos] == 0xFF) {
    const uint8_t type = file[pos + 1];
    const bool kept = (type >= 0xE0 && type <= 0xEF) || type == 0xFE;
    if (!kept) break;
    // The length counts its own two bytes but not the marker's: 16 means 14 bytes of payload and a
    // step of 18. A length below 2 or past the end returns with ok still false, though earlier
    // markers stay in the list.
    const size_t len = (size_t(file[pos + 2]) << 8) | file[pos + 3];
    if (len < 2 || pos + 2 + len > file.size()) return;
    parts.markers.AddMarker(type, file.data() + pos + 4, uint16_t(len - 2));
    pos += 2 + len;
  }
  parts.rest.assign(file.begin() + long(pos), file.end());
  parts.ok = true;
}

std::vector<uint8_t> JoinJpeg(const TPxMarkerList& markers, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  for (Integer i = 0; i < markers.Count(); ++i) {
    const size_t len = size_t(markers.GetMarkerLength(i)) + 2;
    out.push_back(0xFF);
    out.push_back(markers.GetMarkerType(i));
    out.push_back(uint8_t(len >> 8));
    out.push_back(uint8_t(len));
    const Byte* d = markers.GetMarkerData(i);
    out.insert(out.end(), d, d + markers.GetMarkerLength(i));
  }
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace bwtest
