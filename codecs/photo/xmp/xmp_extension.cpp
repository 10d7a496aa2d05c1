/*
 * Joins and splits XMP that spans several JPEG segments. For reading, the GUID named by the main
 * packet selects chunks in the marker list, which are assembled, checked against their MD5 and
 * merged into the packet; when a step fails the main packet is returned unchanged. For writing,
 * the packet is split first, and only after that succeeds are the old extension segments replaced
 * by the new main packet and its chunks.
 */
#include "codecs/photo/xmp/xmp_extension.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/photo/xmp/md5.h"
#include "codecs/photo/xmp/xmp_block.h"
#include "codecs/photo/xmp/xmp_extension_merge.h"
#include "codecs/photo/xmp/xmp_extension_note.h"
#include "codecs/photo/xmp/xmp_extension_split.h"
#include "imagebase/params/params.h"

namespace {

// Data points into the marker list's own bytes, so the list must not change while chunks are in
// use.
struct TChunk {
  uint32_t Offset;
  const Byte* Data;
  size_t Size;
};

// The length is tested before the bytes are compared, so callers may read the full 75-byte header
// (35 + 32 + 8) of a segment that passes.
bool IsExtensionSegment(const TPxMarkerList& markers, Integer i) {
  return markers.GetMarkerType(i) == JPEG_APP1 && markers.GetMarkerLength(i) >= kXmpExtensionHeaderSize &&
         std::memcmp(markers.GetMarkerData(i), kXmpExtensionJpegIdentifier, sizeof kXmpExtensionJpegIdentifier) == 0;
}

void PutBE32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(Byte(v >> shift));
}

uint32_t GetBE32(const Byte* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool SameGuid(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> AssembleExtendedXmp(const TPxMarkerList& Markers, std::string_view Guid) {
  if (Guid.size() != kXmpExtensionGuidSize) return std::nullopt;
  std::vector<TChunk> chunks;
  std::optional<uint32_t> full;
  for (Integer i = 0; i < Markers.Count(); ++i) {
    if (!IsExtensionSegment(Markers, i)) continue;
    const Byte* data = Markers.GetMarkerData(i);
    const size_t length = Markers.GetMarkerLength(i);
    const Byte* guid = data + sizeof kXmpExtensionJpegIdentifier;
    if (!SameGuid(std::string_view(reinterpret_cast<const char*>(guid), kXmpExtensionGuidSize), Guid)) continue;
    const uint32_t stated = GetBE32(guid + kXmpExtensionGuidSize);
    // All segments of one GUID must state the same full length; this also holds for a segment with
    // an empty chunk, which is skipped only afterwards.
    if (full && *full != stated) return std::nullopt;
    full = stated;
    const size_t size = length - kXmpExtensionHeaderSize;
    const uint32_t offset = GetBE32(guid + kXmpExtensionGuidSize + 4);
    if (size == 0) continue;
    // Written as a subtraction because offset plus size could wrap. With 100 bytes stated, a chunk
    // of 20 at offset 90 fails, since only 10 remain.
    if (offset > stated || size > stated - offset) return std::nullopt;
    chunks.push_back({offset, data + kXmpExtensionHeaderSize, size});
  }
  if (!full || *full == 0) return std::nullopt;
  // Every chunk lies inside the stated length, so the text is no larger than the chunks read.
  std::stable_sort(chunks.begin(), chunks.end(), [](const TChunk& a, const TChunk& b) { return a.Offset < b.Offset; });
  std::string extension;
  for (const TChunk& chunk : chunks) {
    if (chunk.Offset > extension.size()) return std::nullopt;  // a chunk is missing
    // The part already present must match and only the rest is added. With 100 bytes assembled, a
    // chunk of 50 at offset 80 has 20 compared and 30 appended; an exact repeat adds nothing.
    const size_t overlap = std::min(chunk.Size, extension.size() - chunk.Offset);
    if (extension.compare(chunk.Offset, overlap, reinterpret_cast<const char*>(chunk.Data), overlap) != 0)
      return std::nullopt;
    extension.append(reinterpret_cast<const char*>(chunk.Data) + overlap, chunk.Size - overlap);
  }
  // The MD5 covers the assembled bytes, so a damaged chunk that fits by offset and length is still
  // refused.
  if (extension.size() != *full || !SameGuid(Md5Hex(extension.data(), extension.size()), Guid)) return std::nullopt;
  return extension;
}

std::string XmpPacketWithExtension(const TIOParamsVals& IOParams) {
  const std::string& packet = IOParams.XMP_Info();
  // Most packets name no extension: they are not read as XML for it.
  if (IOParams.JPEG_MarkerList().Count() == 0 || packet.find("HasExtendedXMP") == std::string::npos) return packet;
  const std::string guid = ExtendedXmpGuid(packet);
  if (guid.empty()) return packet;
  const std::optional<std::string> extension = AssembleExtendedXmp(IOParams.JPEG_MarkerList(), guid);
  if (!extension) return packet;
  return MergeExtendedXmp(packet, *extension).value_or(packet);
}

bool PutExtendedXmp(TPxMarkerList& Markers, const std::string& Packet, size_t MaxSegment) {
  // A segment needs room for at least one byte after the header, and its size must fit the 16-bit
  // length given to AddMarker. The lower bound also keeps the subtraction below from going under
  // zero.
  if (MaxSegment <= kXmpExtensionHeaderSize || MaxSegment > 0xFFFF) return false;
  const std::optional<TXmpSplit> split = SplitExtendedXmp(Packet, MaxSegment - kXmpJpegHeaderSize);
  if (!split || split->Extension.size() > UINT32_MAX) return false;
  // Runs backwards so that a deletion does not shift the indexes still to be visited.
  for (Integer i = Markers.Count() - 1; i >= 0; --i)
    if (IsExtensionSegment(Markers, i)) Markers.DeleteMarker(i);
  std::string main(kXmpJpegIdentifier, kXmpJpegHeaderSize);
  main += split->Main;
  Markers.AddMarker(JPEG_APP1, main.data(), Word(main.size()));
  if (split->Extension.empty()) return true;
  const size_t chunk = MaxSegment - kXmpExtensionHeaderSize;
  // The last chunk is whatever remains. With MaxSegment 65533 a chunk holds 65458 bytes, so an
  // extension of 100000 becomes chunks at 0 and 65458, the second of 34542 bytes.
  for (size_t at = 0; at < split->Extension.size(); at += chunk) {
    std::string segment(kXmpExtensionJpegIdentifier, sizeof kXmpExtensionJpegIdentifier);
    segment += split->Guid;
    PutBE32(segment, uint32_t(split->Extension.size()));
    PutBE32(segment, uint32_t(at));
    segment.append(split->Extension, at, chunk);
    Markers.AddMarker(JPEG_APP1, segment.data(), Word(segment.size()));
  }
  return true;
}
