/*
 * Reads one small window from the current position and searches it in memory, so scanning many
 * candidates costs no extra reads.
 */
#include "codecs/photo/jpeg/jpeg_detect.h"

#include <algorithm>
#include <array>

#include "codecs/common/signature_probe.h"

namespace {

constexpr Int64 kScanCandidates = 150;
constexpr Byte kSoi[3] = {0xFF, 0xD8, 0xFF};

}  // namespace

Int64 IsJpegStream(TStream& Stream, Boolean Scan) {
  TSignatureProbe probe(Stream);
  const Int64 candidates = Scan ? kScanCandidates : 1;
  // Only candidates whose three bytes lie inside the stream are tested.
  const Int64 window = std::min(candidates + 2, probe.Available());
  // The last candidate starts at offset 149 and needs bytes 149 to 151, hence 152 in all.
  std::array<Byte, kScanCandidates + 2> bytes;
  if (window < 3 || !probe.ReadAt(0, bytes.data(), window)) return -1;
  const auto end = bytes.begin() + window;
  const auto found = std::search(bytes.begin(), end, std::begin(kSoi), std::end(kSoi));
  if (found == end) return -1;
  const Int64 offset = found - bytes.begin();
  return Scan ? probe.Start() + offset : 0;
}
