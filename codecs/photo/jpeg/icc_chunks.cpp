/*
 * Converts between an ICC profile and its numbered APP2 chunks. Reading passes markers to the
 * assembler, which files each payload in the slot its sequence number names, so chunks may arrive
 * in any order before they are joined. Writing clears the old chunks first, then cuts and numbers
 * the new ones.
 */
#include "codecs/photo/jpeg/icc_chunks.h"

#include <algorithm>
#include <cstring>

#include "imagebase/metadata/app_segments.h"

bool TIccChunkAssembler::Add(const Byte* payload, size_t len) {
  if (!IsIccChunk(payload, len)) return false;
  const size_t sequence = payload[kIccChunkSequenceOffset];
  const size_t count = payload[kIccChunkCountOffset];
  // Keeps sequence - 1 a valid index below; both numbers are single bytes, so there are at most
  // 255 slots.
  if (sequence == 0 || count == 0 || sequence > count) return false;
  // The first accepted chunk fixes the slot count for all later ones.
  if (chunks_.empty()) {
    chunks_.resize(count);
    seen_.assign(count, false);
  } else if (count != chunks_.size()) {
    return false;
  }
  if (seen_[sequence - 1]) return false;
  seen_[sequence - 1] = true;
  ++seen_count_;
  chunks_[sequence - 1].assign(payload + kIccChunkHeaderSize, payload + len);
  return true;
}

bool TIccChunkAssembler::Complete() const { return !chunks_.empty() && seen_count_ == chunks_.size(); }

std::vector<Byte> TIccChunkAssembler::Join() const {
  size_t total = 0;
  for (const auto& c : chunks_) total += c.size();
  std::vector<Byte> profile;
  profile.reserve(total);
  for (const auto& c : chunks_) profile.insert(profile.end(), c.begin(), c.end());
  return profile;
}

std::vector<Byte> AssembleIccProfile(const TPxMarkerList& markers) {
  TIccChunkAssembler assembler;
  for (Integer i = 0; i < markers.Count() && !assembler.Complete(); ++i)
    if (markers.GetMarkerType(i) == JPEG_APP2)
      assembler.Add(markers.GetMarkerData(i), markers.GetMarkerLength(i));
  return assembler.Join();
}

bool WriteIccChunks(TPxMarkerList& markers, const Byte* raw, size_t rawlen) {
  // Runs backwards so that a deletion does not shift the markers still to be visited.
  for (Integer i = markers.Count() - 1; i >= 0; --i)
    if (markers.GetMarkerType(i) == JPEG_APP2 && IsIccChunk(markers.GetMarkerData(i), markers.GetMarkerLength(i)))
      markers.DeleteMarker(i);
  // Rounds up: 70000 bytes give 3 chunks of 32000, 32000 and 6000; 0 bytes give none.
  const size_t count = (rawlen + kIccChunkDataSize - 1) / kIccChunkDataSize;
  if (count > 255) return false;
  std::vector<Byte> payload;
  for (size_t i = 0; i < count; ++i) {
    const size_t offset = i * kIccChunkDataSize;
    const size_t size = std::min(kIccChunkDataSize, rawlen - offset);
    payload.resize(kIccChunkHeaderSize + size);
    std::memcpy(payload.data(), kIccChunkSignature, sizeof kIccChunkSignature);
    payload[kIccChunkSequenceOffset] = Byte(i + 1);
    payload[kIccChunkCountOffset] = Byte(count);
    std::memcpy(payload.data() + kIccChunkHeaderSize, raw + offset, size);
    markers.AddMarker(JPEG_APP2, payload.data(), Word(payload.size()));
  }
  return true;
}
